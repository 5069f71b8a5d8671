// Video in YUV 4:2:0 (Y on stage 0 at tex0, U and V on stages 1 and 2 at tex1), limited range
// with the BT.709 coefficients, times the vertex colour (not premultiplied).
//
// With fieldsOnly defined, one field, each of its rows shown twice: c1.x is the Y texture's
// height, c2.x selects the field and c2.y is its offset in rows, so that rows 2k and 2k + 1 both
// show row 2k + c2.x * c2.y. The chroma rows follow the same rule in their own texture.
//
// With twoMasks defined, the alpha is also multiplied by auxTexture1's alpha (stage 3) scaled by
// c3.x and by auxTexture2's alpha (stage 4) scaled by c4.x and moved by c4.y, each clamped to
// 0..1 and read at the luma coordinates. c0 is bound but not read.
#ifdef fieldsOnly
vec2 fieldRow(vec2 at, float rows) {
    float row = floor(at.y * rows * 0.5) * 2.0 + c2.x * c2.y;
    return vec2(at.x, (row + 0.5) / rows);
}
#endif

vec3 limitedRangeToRgb(float y, float u, float v) {
    float luma = (y * 255.0 - 16.0) / 219.0;
    float cb = (u * 255.0 - 128.0) / 224.0;
    float cr = (v * 255.0 - 128.0) / 224.0;
    return clamp(vec3(luma + 1.5748 * cr, luma - 0.1873 * cb - 0.4681 * cr, luma + 1.8556 * cb), 0.0, 1.0);
}

void main() {
    vec2 lumaAt = tex0;
    vec2 chromaAt = tex1;
#ifdef fieldsOnly
    lumaAt = fieldRow(tex0, c1.x);
    chromaAt = fieldRow(tex1, float(textureSize(s1, 0).y));
#endif
    vec4 colour = vec4(limitedRangeToRgb(texture(s0, lumaAt).r, texture(s1, chromaAt).r, texture(s2, chromaAt).r),
                       1.0);
#ifdef twoMasks
    colour.a *= clamp(texture(s3, tex0).a * c3.x, 0.0, 1.0) * clamp(texture(s4, tex0).a * c4.x + c4.y, 0.0, 1.0);
#endif
    result = colour * diffuse;
}

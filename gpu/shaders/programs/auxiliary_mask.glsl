// The auxiliary modes: the picture (stage 0) multiplied by auxTexture1's alpha (stage 1, read at
// the picture's coordinates) and by the vertex colour. With premultipliedSource defined the
// picture is premultiplied and so is the answer. Both modes do this until the document view
// gives them meanings of their own; auxTexture2 (stage 2) and c0 are bound but not read.
void main() {
    vec4 picture = texture(s0, tex0);
    float mask = texture(s1, tex0).a;
#ifdef premultipliedSource
    result = picture * mask * vec4(diffuse.rgb * diffuse.a, diffuse.a);
#else
    result = vec4(picture.rgb, picture.a * mask) * diffuse;
#endif
}

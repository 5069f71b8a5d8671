// The opacity layer's filter: the layer (premultiplied) softened towards the mean of its four
// neighbours by the strength c2.x (0 leaves it unchanged). c0.xy is one texel.
void main() {
    vec4 centre = texture(s0, tex0);
    vec4 around = texture(s0, tex0 + vec2(c0.x, 0.0)) + texture(s0, tex0 - vec2(c0.x, 0.0)) +
                  texture(s0, tex0 + vec2(0.0, c0.y)) + texture(s0, tex0 - vec2(0.0, c0.y));
    result = mix(centre, around * 0.25, clamp(c2.x, 0.0, 1.0));
}

// Two premultiplied items, the first (stage 0) fading into the second (stage 1) as the vertex
// alpha goes from 0 to 1.
void main() {
    result = mix(texture(s0, tex0), texture(s1, tex1), diffuse.a);
}

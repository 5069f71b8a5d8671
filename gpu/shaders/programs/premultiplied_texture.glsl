// A premultiplied picture modulated by the vertex colour, which is not premultiplied: the answer
// stays premultiplied.
void main() {
    result = texture(s0, tex0) * vec4(diffuse.rgb * diffuse.a, diffuse.a);
}

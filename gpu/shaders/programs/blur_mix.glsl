// The sharp picture (stage 0) mixed with its blurred half-size copy (stage 1) by c0.x.
void main() {
    result = mix(texture(s0, tex0), texture(s1, tex1), c0.x);
}

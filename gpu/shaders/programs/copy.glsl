// A plain copy of stage 0.
void main() {
    result = texture(s0, tex0);
}

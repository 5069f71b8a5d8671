// The accumulation blend: c0.x of the history (stage 0) plus c0.y of the current frame (stage 1).
void main() {
    result = c0.x * texture(s0, tex0) + c0.y * texture(s1, tex1);
}

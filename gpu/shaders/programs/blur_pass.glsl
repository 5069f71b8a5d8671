// One pass of the separable blur along blurAxis (defined before this code), steps of c1.x. The
// centre weighs c0.w and each pair of taps c0.x, c0.y, c0.z. A pair sits between two texels, so
// that linear filtering weighs both: with one texel per step the pass applies a Gaussian over 13
// texels whose pair sums are blurKernel. The offsets are blurTapOffsets; the farthest tap reads
// texel 6, within the 7 steps the caller grows its region by.
void main() {
    vec2 step = blurAxis * c1.x;
    vec4 sum = c0.w * texture(s0, tex0);
    sum += c0.x * (texture(s0, tex0 + 1.407333 * step) + texture(s0, tex0 - 1.407333 * step));
    sum += c0.y * (texture(s0, tex0 + 3.294215 * step) + texture(s0, tex0 - 3.294215 * step));
    sum += c0.z * (texture(s0, tex0 + 5.201813 * step) + texture(s0, tex0 - 5.201813 * step));
    result = sum;
}

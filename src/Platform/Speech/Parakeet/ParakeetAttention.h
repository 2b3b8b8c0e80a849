#pragma once

// Relative-position multi-head self-attention (Transformer-XL's, as FastConformer uses it) over one
// sequence of `frames`: with q, k, v of head h and p = the projected position encodings of relative
// positions frames − 1 … −(frames − 1),
//   scores[i, j] = ((q_i + u_h) · k_j + (q_i + v_h) · p_{frames − 1 − i + j}) / √dHead,
//   out[i] = Σ_j softmax(scores[i])_j · v_j.
// qkv [frames, 3·width] (Q, K, V side by side), positions [2·frames − 1, width], biasU and biasV
// [heads · dHead], out [frames, width]. Heads are spread over the compute pool.
void parakeetRelativeAttention(const float* qkv, const float* positions, const float* biasU, const float* biasV,
    int frames, int heads, int dHead, float* out);

// One pass of a separable Gaussian blur of 33 taps (sigma 8 px): what a
// plain blur overlay would run twice per frame.
Texture2D tex0 : register(t0);
SamplerState sam0 : register(s0);

cbuffer C : register(b0) {
  float2 invSize;
};

float4 main(float4 p : SV_POSITION, float2 uv : TEXCOORD0) : SV_TARGET {
  float4 acc = 0.0;
  float total = 0.0;
  [unroll] for (int k = -16; k <= 16; ++k) {
    float i = (float)k;
    float w = exp(-(i * i) / (2.0 * 64.0));
    acc += w * tex0.SampleLevel(sam0, uv + float2(invSize.x * i, 0.0), 0.0);
    total += w;
  }
  return acc / total;
}

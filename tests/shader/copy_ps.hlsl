// The floor of any full-screen pass: one sample per pixel.
Texture2D tex0 : register(t0);
SamplerState sam0 : register(s0);

float4 main(float4 p : SV_POSITION, float2 uv : TEXCOORD0) : SV_TARGET {
  return tex0.SampleLevel(sam0, uv, 0.0);
}

// One triangle that covers the whole viewport: no vertex buffer, no input
// layout, three vertices drawn. uv runs 0..1 across the visible part.
struct O {
  float4 p : SV_POSITION;
  float2 uv : TEXCOORD0;
};

O main(uint id : SV_VertexID) {
  O o;
  float2 q = float2((float)((id << 1) & 2), (float)(id & 2));
  o.uv = q;
  o.p = float4(q.x * 2.0 - 1.0, q.y * -2.0 + 1.0, 0.0, 1.0);
  return o;
}

// The compositor: the desktop copy sampled at a per-pixel level of detail
// that grows with the distance from what the user attends to, then tinted
// for the sleep cloud, the lid effect and the deep-sleep atmosphere. All blur
// comes from the mip chain plus a fixed 9-tap smoothing.
//
// Work that a zero weight makes irrelevant for the whole frame is skipped by
// branches on the constants (window, scrub, sleep, lid, deep sleep, the blur
// with the focus faded out, residual slots of weight 0), and the picture
// stays the same: a lerp by exactly 0 returns its first argument.
//
// The two smoothed samples (blur, lid) and the two noise fields (cloud, fog)
// are each taken in a short loop that runs once per sample or field the
// frame uses, behind a branch that skips the loop in a frame that uses none:
// an awake frame reads no noise, and a frame with the focus faded out and no
// lid takes no smoothed sample. A GPU skips such code for the whole frame. A
// CPU rasteriser runs both sides of every branch under a mask and always
// runs a loop's first round, but leaves a loop once no pixel goes on: there
// a frame pays for one sample and one field however few it uses, and for the
// second only when it uses both. The residual lists are plain unrolled
// loops: read with constant indices they cost least when full.
//
// Loops have fixed trip counts and their exits depend on constants only, so
// every pixel of a frame leaves at the same round. Shader model 4 only, and
// nothing that some HLSL compilers refuse: no unrolled loop holds a break
// (they cannot unroll a conditional jump), and no branch or loop carries an
// attribute beyond [unroll] and [loop].

Texture2D tex0 : register(t0);
SamplerState sam0 : register(s0);

cbuffer C : register(b0) {
  float2 invSize;
  float2 mousePx;
  float focusAlpha;
  float lidAlpha;
  float radius;
  float feather;
  float blurScale;
  float3 pad0;
  float4 trails[16];
  float4 targetRect;
  float4 targetMeta;
  float4 ghostRects[6];
  float4 ghostMeta[6];
  float4 windowRect;
  float4 windowMeta;
  float4 selectionRects[16];
  float4 selectionMeta;
  float4 windowHoldRect;
  float4 windowHoldMeta;
  float4 sleepMeta;
  float4 effectMeta;
  float4 heatPoints[24];
  float4 scrubMeta;
  float4 atmoMeta;
  float4 atmoMeta2;
};

float sCurve(float a, float b, float x) {
  float t = saturate((x - a) / max(b - a, 1.0));
  return t * t * (3.0 - 2.0 * t);
}

float S5(float x) {
  return x * x * x * (x * (6.0 * x - 15.0) + 10.0);
}

float luma(float3 c) {
  return dot(c, float3(0.299, 0.587, 0.114));
}

float sdRoundRect(float2 p, float4 rc, float rad) {
  float2 c = (rc.xy + rc.zw) * 0.5;
  float2 h = max((rc.zw - rc.xy) * 0.5, float2(1.0, 1.0));
  float2 q = abs(p - c) - max(h - rad, 0.0);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - rad;
}

float hash21(float2 p) {
  p = frac(p * float2(123.34, 456.21));
  p = p + dot(p, p + 45.32);
  return frac(p.x * p.y);
}

float vnoise(float2 p) {
  float2 i = floor(p);
  float2 f = frac(p);
  f = f * f * (3.0 - 2.0 * f);
  float a = hash21(i);
  float b = hash21(i + float2(1.0, 0.0));
  float c = hash21(i + float2(0.0, 1.0));
  float d = hash21(i + float2(1.0, 1.0));
  return lerp(lerp(a, b, f.x), lerp(c, d, f.x), f.y);
}

float cloudNoise(float2 p) {
  return saturate(vnoise(p) * 0.58 + vnoise(p * 2.07 + 17.3) * 0.29 + vnoise(p * 4.11 + 41.7) * 0.13);
}

float4 smoothMip(float2 uv, float lod) {
  float scale = exp2(lod);
  float2 o = invSize * scale * (0.54 + lod * 0.105);
  float4 acc = 0.20 * tex0.SampleLevel(sam0, uv, lod);
  acc += 0.12 * (tex0.SampleLevel(sam0, uv + float2(o.x, 0.0), lod) +
                 tex0.SampleLevel(sam0, uv - float2(o.x, 0.0), lod) +
                 tex0.SampleLevel(sam0, uv + float2(0.0, o.y), lod) +
                 tex0.SampleLevel(sam0, uv - float2(0.0, o.y), lod));
  acc += 0.08 * (tex0.SampleLevel(sam0, uv + o, lod) +
                 tex0.SampleLevel(sam0, uv - o, lod) +
                 tex0.SampleLevel(sam0, uv + float2(o.x, -o.y), lod) +
                 tex0.SampleLevel(sam0, uv + float2(-o.x, o.y), lod));
  return acc;
}

float4 main(float4 p : SV_POSITION, float2 uv : TEXCOORD0) : SV_TARGET {
  float4 original = tex0.SampleLevel(sam0, uv, 0.0);
  float2 px = float2(uv.x / invSize.x, uv.y / invSize.y);
  float dMouse = distance(px, mousePx);

  // Attention distance: from the mouse, or from the target as it blends in.
  float dTarget = max(0.0, sdRoundRect(px, targetRect, targetMeta.w));
  float targetBlend = saturate(targetMeta.x);
  float d = lerp(dMouse, dTarget, targetBlend);

  float relief = 0.0;
  [unroll] for (int i = 0; i < 16; ++i) {
    if (trails[i].z > 0.001) {
      float td = distance(px, trails[i].xy);
      float h = 1.0 - sCurve(28.0, trails[i].w, td);
      relief = max(relief, h * trails[i].z);
    }
  }
  d = max(0.0, d - relief * 260.0);

  // Ghosts of text selections (5) and window holds (6) clear through their
  // own terms below, not through the distance.
  [unroll] for (int gi = 0; gi < 6; ++gi) {
    float gs = ghostMeta[gi].x;
    float gk = ghostMeta[gi].z;
    if (gs > 0.001 && gk < 4.5) {
      float gd = max(0.0, sdRoundRect(px, ghostRects[gi], ghostMeta[gi].y));
      float fadeShift = (1.0 - gs) * (1.0 - gs) * 2300.0;
      d = min(d, gd + fadeShift);
    }
  }

  float farRange = lerp(effectMeta.x, targetMeta.z + effectMeta.w, targetBlend);
  float x = saturate(d / max(farRange, 120.0));
  float radial = pow(S5(x), 1.08);
  float lod = radial * effectMeta.y;

  float windowBlend = saturate(windowMeta.x);
  if (windowBlend > 0.0) {
    float2 winSize = max(windowRect.zw - windowRect.xy, float2(1.0, 1.0));
    float innerRange = clamp(min(winSize.x, winSize.y) * 0.72, 260.0, 820.0);
    float ix = saturate(d / innerRange);
    float innerLod = pow(S5(ix), 1.05) * windowMeta.w;
    float wd = sdRoundRect(px, windowRect, windowMeta.y);
    float inside = 1.0 - sCurve(-10.0, windowMeta.z, wd);
    float hierarchicalLod = lerp(effectMeta.z, innerLod, inside);
    lod = lerp(lod, hierarchicalLod, windowBlend);
  }

  bool scrubbing = scrubMeta.x != 0.0;
  float selectionClear = 0.0;
  if (selectionMeta.x > 0.001) {
    int count = (int)selectionMeta.y;
    [unroll] for (int si = 0; si < 16; ++si) {
      if (si < count) {
        float sd = sdRoundRect(px, selectionRects[si], selectionMeta.z);
        float sm = 1.0 - sCurve(-5.0, 5.0, sd);
        selectionClear = max(selectionClear, sm * selectionMeta.x);
      }
    }
  }
  float windowHoldClear = 0.0;
  if (windowHoldMeta.x > 0.001) {
    float hd = sdRoundRect(px, windowHoldRect, windowHoldMeta.y);
    windowHoldClear = (1.0 - sCurve(-28.0, 28.0, hd)) * windowHoldMeta.x;
  }
  lod = lerp(lod, 0.0, saturate(max(selectionClear, windowHoldClear)));

  float heat = 0.0;
  [unroll] for (int hi = 0; hi < 24; ++hi) {
    if (heatPoints[hi].z > 0.001) {
      float hd2 = distance(px, heatPoints[hi].xy);
      float w = heatPoints[hi].w;
      float hh = 1.0 - sCurve(max(2.0, w * 0.18), max(4.0, w), hd2);
      heat = max(heat, hh * heatPoints[hi].z);
    }
  }
  if (scrubbing) {
    lod = lerp(lod, 0.0, saturate(heat * scrubMeta.x));
  }

  // The two noise fields: the drifting cloud of the sleep hole and the static
  // fog of deep sleep, which only the mist preset reads.
  float sleepBlend = saturate(sleepMeta.x);
  float deep = saturate(atmoMeta.x);
  bool useCloud = sleepBlend > 0.0;
  bool useFog = deep > 0.0001;
  int noiseFields = (useCloud ? 1 : 0) + (useFog && atmoMeta.y < 0.5 ? 1 : 0);
  float cloudT = atmoMeta2.z;
  float2 cp = (px + float2(cloudT * 5.0, -cloudT * 2.6)) / 118.0;
  float cn = 0.0;
  float fog = 0.0;
  if (noiseFields > 0) {
    [loop] for (int ni = 0; ni < 2; ++ni) {
      bool isFog = ni == 1 || !useCloud;
      // One noise a round: the fog is the same noise at px / 125.
      float v = cloudNoise(isFog ? px / 125.0 : cp);
      if (isFog) fog = v;
      else cn = v;
      if (ni + 1 >= noiseFields) break;
    }
  }

  // The sleep hole is measured from the mouse, not from the attention target.
  float core = max(2.0, sleepMeta.y);
  float aperture = 0.0;
  if (useCloud) {
    aperture = core + sleepMeta.z * (0.10 + 0.12 * cn);
    float cloudD = max(0.0, dMouse - aperture);
    float sx = saturate(cloudD / max(sleepMeta.z, 1.0));
    float sleepLod = pow(S5(sx), 0.90) * sleepMeta.w;
    lod = lerp(lod, sleepLod, sleepBlend);
  }

  // The two smoothed samples: the blur at this pixel's LOD and the lid's
  // fixed strong blur, each only in a frame that uses it.
  float fa = saturate(focusAlpha);
  float la = saturate(lidAlpha);
  bool useBlur = fa > 0.0;
  int smoothSamples = (useBlur ? 1 : 0) + (la > 0.0 ? 1 : 0);
  float4 blurred = original;
  float3 lidRgb = original.rgb;
  if (smoothSamples > 0) {
    [loop] for (int mi = 0; mi < 2; ++mi) {
      bool isLid = mi == 1 || !useBlur;
      float4 s = smoothMip(uv, isLid ? 5.8 : lod);
      if (isLid) lidRgb = s.rgb;
      else if (lod >= 0.018) blurred = s;
      if (mi + 1 >= smoothSamples) break;
    }
  }

  float3 rgb = original.rgb;
  if (useBlur) {
    rgb = lerp(original.rgb, blurred.rgb, fa);
  }

  if (useCloud) {
    float edgeIn = sCurve(max(0.0, aperture - core * 0.35), aperture + max(18.0, sleepMeta.z * 0.18), dMouse);
    float edgeOut = 1.0 - sCurve(aperture + max(25.0, sleepMeta.z * 0.10), aperture + max(80.0, sleepMeta.z * 0.58), dMouse);
    float cloudRing = saturate(edgeIn * edgeOut * (0.55 + 0.65 * cn)) * sleepBlend;
    float gray0 = luma(rgb);
    float3 cloudTint = lerp(float3(gray0, gray0, gray0), float3(0.86, 0.89, 0.92), 0.62);
    rgb = lerp(rgb, cloudTint, cloudRing * 0.26);
  }

  // The lid effect does not carry the focus fade: it shows with focus off.
  if (la > 0.0) {
    rgb = lerp(rgb, lidRgb, la);
  }

  if (useFog) {
    float preset = atmoMeta.y;
    float darkness = saturate(atmoMeta.z);
    float fogAmt = saturate(atmoMeta.w);
    float reveal = 1.0 - sCurve(max(1.0, atmoMeta2.x * 0.18), max(2.0, atmoMeta2.x), dMouse);
    float keep = saturate(reveal * atmoMeta2.y);
    float gray = luma(rgb);
    float3 grayRgb = float3(gray, gray, gray);
    float3 base = rgb;
    if (preset < 0.5) {
      float mist = gray * (0.78 + fog * 0.18) + fog * 0.025;
      rgb = lerp(rgb, float3(mist, mist, mist), deep * fogAmt);
    } else if (preset < 1.5) {
      rgb = lerp(rgb, grayRgb, deep * 0.96);
    } else if (preset < 2.5) {
      float grad = sCurve(atmoMeta2.x * 0.35, max(atmoMeta2.x * 3.2, 160.0), dMouse);
      rgb = lerp(rgb, grayRgb, deep * fogAmt * 0.18 * grad);
    } else {
      rgb = lerp(rgb, grayRgb, deep * 0.72);
      rgb = pow(max(rgb, 0.0), 1.0 + deep * 0.38);
    }
    float localDark = deep * darkness * (1.0 - keep);
    rgb = rgb * max(0.0, 1.0 - localDark);
    float faint = deep * keep * 0.18;
    rgb = lerp(rgb, base * (0.62 + 0.18 * (1.0 - deep)), faint);
  }

  return float4(saturate(rgb), 1.0);
}

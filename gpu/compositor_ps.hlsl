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

// Distances and sizes are in output pixels, blur amounts are mip levels.
// Lanes marked "unread" are filled for the record's sake; this pass ignores
// them.
cbuffer C : register(b0) {
  float2 invSize;        // 1 / output width, 1 / output height
  float2 mousePx;        // the cursor
  float focusAlpha;      // the focus effect faded in, 0..1, eased
  float lidAlpha;        // the lid effect, 0..1, shown even with the focus off
  float radius;          // unread
  float feather;         // unread
  float blurScale;       // unread
  float3 pad0;
  float4 trails[16];     // xy: point; z: weight, 0 for an empty slot; w: reach
  float4 targetRect;     // left, top, right, bottom
  // x: blend of the attention from the mouse to the target, 0..1
  // y: the target's kind (unread)
  // z: the far range of that kind
  // w: the corner radius of that kind
  float4 targetMeta;
  float4 ghostRects[6];  // left, top, right, bottom
  // x: strength, 0 for an empty slot
  // y: corner radius
  // z: kind; kinds 5 (text selection) and 6 (window hold) are skipped
  // w: unread
  float4 ghostMeta[6];
  float4 windowRect;     // left, top, right, bottom
  // x: blend of the window's own blur levels in, 0..1
  // y: corner radius
  // z: width of the feather at the window's edge
  // w: blur inside the window, far from the attention
  float4 windowMeta;
  float4 selectionRects[16];  // left, top, right, bottom
  // x: strength, 0 with no selection held
  // y: number of rectangles in use
  // z: corner radius
  // w: unread
  float4 selectionMeta;
  float4 windowHoldRect;  // left, top, right, bottom
  // x: strength, 0 with no window held
  // y: corner radius
  // z, w: unread
  float4 windowHoldMeta;
  // x: blend of the sleep effect in, 0..1
  // y: radius of the sharp hole around the mouse
  // z: range from the hole's edge out to the full sleep blur
  // w: the full sleep blur
  float4 sleepMeta;
  // x: far range around the mouse
  // y: blur at the far range
  // z: blur outside the window
  // w: added to the target's far range
  float4 effectMeta;
  float4 heatPoints[24];  // xy: point; z: heat, 0 for an empty slot; w: radius
  // x: strength of the clearing by heat, 0 with scrubbing off
  // y: radius (unread: each heat point carries its own)
  // z: gain (unread)
  // w: longest hold in ms (unread)
  float4 scrubMeta;
  // x: blend of deep sleep in, 0..1
  // y: preset: 0 mist, 1 mono, 2 gradient, 3 and above night
  // z: darkness, 0..1
  // w: fog, 0..1
  float4 atmoMeta;
  // x: radius around the mouse that deep sleep reveals
  // y: strength of that reveal
  // z: clock in seconds, wrapping every 600 s (drifts the cloud)
  // w: unread
  float4 atmoMeta2;
};

float sCurve(float edge0, float edge1, float x) {
  float t = saturate((x - edge0) / max(edge1 - edge0, 1.0));
  return t * t * (3.0 - 2.0 * t);
}

float S5(float x) {
  return x * x * x * (x * (6.0 * x - 15.0) + 10.0);
}

float luma(float3 rgb) {
  return dot(rgb, float3(0.299, 0.587, 0.114));
}

float sdRoundRect(float2 pos, float4 rect, float corner) {
  float2 center = (rect.xy + rect.zw) * 0.5;
  float2 halfSize = max((rect.zw - rect.xy) * 0.5, float2(1.0, 1.0));
  float2 beyond = abs(pos - center) - max(halfSize - corner, 0.0);
  return length(max(beyond, 0.0)) + min(max(beyond.x, beyond.y), 0.0) - corner;
}

float hash21(float2 p) {
  p = frac(p * float2(123.34, 456.21));
  p = p + dot(p, p + 45.32);
  return frac(p.x * p.y);
}

float vnoise(float2 p) {
  float2 cell = floor(p);
  float2 inCell = frac(p);
  inCell = inCell * inCell * (3.0 - 2.0 * inCell);
  float corner00 = hash21(cell);
  float corner10 = hash21(cell + float2(1.0, 0.0));
  float corner01 = hash21(cell + float2(0.0, 1.0));
  float corner11 = hash21(cell + float2(1.0, 1.0));
  return lerp(lerp(corner00, corner10, inCell.x), lerp(corner01, corner11, inCell.x), inCell.y);
}

float cloudNoise(float2 p) {
  return saturate(vnoise(p) * 0.58 + vnoise(p * 2.07 + 17.3) * 0.29 + vnoise(p * 4.11 + 41.7) * 0.13);
}

float4 smoothMip(float2 uv, float lod) {
  float scale = exp2(lod);
  float2 offset = invSize * scale * (0.54 + lod * 0.105);
  float4 sum = 0.20 * tex0.SampleLevel(sam0, uv, lod);
  sum += 0.12 * (tex0.SampleLevel(sam0, uv + float2(offset.x, 0.0), lod) +
                 tex0.SampleLevel(sam0, uv - float2(offset.x, 0.0), lod) +
                 tex0.SampleLevel(sam0, uv + float2(0.0, offset.y), lod) +
                 tex0.SampleLevel(sam0, uv - float2(0.0, offset.y), lod));
  sum += 0.08 * (tex0.SampleLevel(sam0, uv + offset, lod) +
                 tex0.SampleLevel(sam0, uv - offset, lod) +
                 tex0.SampleLevel(sam0, uv + float2(offset.x, -offset.y), lod) +
                 tex0.SampleLevel(sam0, uv + float2(-offset.x, offset.y), lod));
  return sum;
}

float4 main(float4 position : SV_POSITION, float2 uv : TEXCOORD0) : SV_TARGET {
  float focus = saturate(focusAlpha);
  float lid = saturate(lidAlpha);
  float targetBlend = saturate(targetMeta.x);
  float targetRange = targetMeta.z;
  float targetCorner = targetMeta.w;
  float windowBlend = saturate(windowMeta.x);
  float windowCorner = windowMeta.y;
  float windowFeather = windowMeta.z;
  float windowInnerBlur = windowMeta.w;
  float selectionStrength = selectionMeta.x;
  int selectionCount = (int)selectionMeta.y;
  float selectionCorner = selectionMeta.z;
  float holdStrength = windowHoldMeta.x;
  float holdCorner = windowHoldMeta.y;
  float sleepBlend = saturate(sleepMeta.x);
  float sleepRadius = sleepMeta.y;
  float sleepRange = sleepMeta.z;
  float sleepMaxBlur = sleepMeta.w;
  float normalRange = effectMeta.x;
  float normalMaxBlur = effectMeta.y;
  float windowOuterBlur = effectMeta.z;
  float targetExtraRange = effectMeta.w;
  float scrubStrength = scrubMeta.x;
  float deepBlend = saturate(atmoMeta.x);
  float preset = atmoMeta.y;
  float darkness = saturate(atmoMeta.z);
  float fogAmount = saturate(atmoMeta.w);
  float revealRadius = atmoMeta2.x;
  float revealStrength = atmoMeta2.y;
  float clockSeconds = atmoMeta2.z;

  float4 original = tex0.SampleLevel(sam0, uv, 0.0);
  float2 pixel = float2(uv.x / invSize.x, uv.y / invSize.y);
  float mouseDist = distance(pixel, mousePx);

  // Attention distance: from the mouse, or from the target as it blends in.
  float targetDist = max(0.0, sdRoundRect(pixel, targetRect, targetCorner));
  float attentionDist = lerp(mouseDist, targetDist, targetBlend);

  float trailRelief = 0.0;
  [unroll] for (int trail = 0; trail < 16; ++trail) {
    float trailWeight = trails[trail].z;
    if (trailWeight > 0.001) {
      float trailDist = distance(pixel, trails[trail].xy);
      float nearTrail = 1.0 - sCurve(28.0, trails[trail].w, trailDist);
      trailRelief = max(trailRelief, nearTrail * trailWeight);
    }
  }
  attentionDist = max(0.0, attentionDist - trailRelief * 260.0);

  // Ghosts of text selections (5) and window holds (6) clear through their
  // own terms below, not through the distance.
  [unroll] for (int ghost = 0; ghost < 6; ++ghost) {
    float ghostStrength = ghostMeta[ghost].x;
    float ghostCorner = ghostMeta[ghost].y;
    float ghostKind = ghostMeta[ghost].z;
    if (ghostStrength > 0.001 && ghostKind < 4.5) {
      float ghostDist = max(0.0, sdRoundRect(pixel, ghostRects[ghost], ghostCorner));
      float fadeShift = (1.0 - ghostStrength) * (1.0 - ghostStrength) * 2300.0;
      attentionDist = min(attentionDist, ghostDist + fadeShift);
    }
  }

  float farRange = lerp(normalRange, targetRange + targetExtraRange, targetBlend);
  float farFraction = saturate(attentionDist / max(farRange, 120.0));
  float radial = pow(S5(farFraction), 1.08);
  float lod = radial * normalMaxBlur;

  if (windowBlend > 0.0) {
    float2 windowSize = max(windowRect.zw - windowRect.xy, float2(1.0, 1.0));
    float innerRange = clamp(min(windowSize.x, windowSize.y) * 0.72, 260.0, 820.0);
    float innerFraction = saturate(attentionDist / innerRange);
    float innerLod = pow(S5(innerFraction), 1.05) * windowInnerBlur;
    float windowDist = sdRoundRect(pixel, windowRect, windowCorner);
    float inside = 1.0 - sCurve(-10.0, windowFeather, windowDist);
    float hierarchicalLod = lerp(windowOuterBlur, innerLod, inside);
    lod = lerp(lod, hierarchicalLod, windowBlend);
  }

  bool scrubbing = scrubStrength != 0.0;
  float selectionClear = 0.0;
  if (selectionStrength > 0.001) {
    [unroll] for (int selection = 0; selection < 16; ++selection) {
      if (selection < selectionCount) {
        float selectionDist = sdRoundRect(pixel, selectionRects[selection], selectionCorner);
        float inSelection = 1.0 - sCurve(-5.0, 5.0, selectionDist);
        selectionClear = max(selectionClear, inSelection * selectionStrength);
      }
    }
  }
  float holdClear = 0.0;
  if (holdStrength > 0.001) {
    float holdDist = sdRoundRect(pixel, windowHoldRect, holdCorner);
    holdClear = (1.0 - sCurve(-28.0, 28.0, holdDist)) * holdStrength;
  }
  lod = lerp(lod, 0.0, saturate(max(selectionClear, holdClear)));

  float heat = 0.0;
  [unroll] for (int spot = 0; spot < 24; ++spot) {
    float spotHeat = heatPoints[spot].z;
    if (spotHeat > 0.001) {
      float spotDist = distance(pixel, heatPoints[spot].xy);
      float spotRadius = heatPoints[spot].w;
      float nearSpot = 1.0 - sCurve(max(2.0, spotRadius * 0.18), max(4.0, spotRadius), spotDist);
      heat = max(heat, nearSpot * spotHeat);
    }
  }
  if (scrubbing) {
    lod = lerp(lod, 0.0, saturate(heat * scrubStrength));
  }

  // The two noise fields: the drifting cloud of the sleep hole and the static
  // fog of deep sleep, which only the mist preset reads.
  bool useCloud = sleepBlend > 0.0;
  bool useFog = deepBlend > 0.0001;
  int noiseFields = (useCloud ? 1 : 0) + (useFog && preset < 0.5 ? 1 : 0);
  float2 cloudPos = (pixel + float2(clockSeconds * 5.0, -clockSeconds * 2.6)) / 118.0;
  float cloud = 0.0;
  float fog = 0.0;
  if (noiseFields > 0) {
    [loop] for (int field = 0; field < 2; ++field) {
      bool isFog = field == 1 || !useCloud;
      // One noise a round: the fog is the same noise at pixel / 125.
      float fieldValue = cloudNoise(isFog ? pixel / 125.0 : cloudPos);
      if (isFog) fog = fieldValue;
      else cloud = fieldValue;
      if (field + 1 >= noiseFields) break;
    }
  }

  // The sleep hole is measured from the mouse, not from the attention target.
  float holeCore = max(2.0, sleepRadius);
  float aperture = 0.0;
  if (useCloud) {
    aperture = holeCore + sleepRange * (0.10 + 0.12 * cloud);
    float cloudDist = max(0.0, mouseDist - aperture);
    float sleepFraction = saturate(cloudDist / max(sleepRange, 1.0));
    float sleepLod = pow(S5(sleepFraction), 0.90) * sleepMaxBlur;
    lod = lerp(lod, sleepLod, sleepBlend);
  }

  // The two smoothed samples: the blur at this pixel's LOD and the lid's
  // fixed strong blur, each only in a frame that uses it.
  bool useBlur = focus > 0.0;
  bool useLid = lid > 0.0;
  int smoothSamples = (useBlur ? 1 : 0) + (useLid ? 1 : 0);
  float4 blurred = original;
  float3 lidRgb = original.rgb;
  if (smoothSamples > 0) {
    [loop] for (int smoothing = 0; smoothing < 2; ++smoothing) {
      bool isLid = smoothing == 1 || !useBlur;
      float4 smoothed = smoothMip(uv, isLid ? 5.8 : lod);
      if (isLid) lidRgb = smoothed.rgb;
      else if (lod >= 0.018) blurred = smoothed;
      if (smoothing + 1 >= smoothSamples) break;
    }
  }

  float3 rgb = original.rgb;
  if (useBlur) {
    rgb = lerp(original.rgb, blurred.rgb, focus);
  }

  if (useCloud) {
    float edgeIn = sCurve(max(0.0, aperture - holeCore * 0.35), aperture + max(18.0, sleepRange * 0.18), mouseDist);
    float edgeOut = 1.0 - sCurve(aperture + max(25.0, sleepRange * 0.10), aperture + max(80.0, sleepRange * 0.58), mouseDist);
    float cloudRing = saturate(edgeIn * edgeOut * (0.55 + 0.65 * cloud)) * sleepBlend;
    float ringGray = luma(rgb);
    float3 cloudTint = lerp(float3(ringGray, ringGray, ringGray), float3(0.86, 0.89, 0.92), 0.62);
    rgb = lerp(rgb, cloudTint, cloudRing * 0.26);
  }

  // The lid effect does not carry the focus fade: it shows with focus off.
  if (useLid) {
    rgb = lerp(rgb, lidRgb, lid);
  }

  if (useFog) {
    float reveal = 1.0 - sCurve(max(1.0, revealRadius * 0.18), max(2.0, revealRadius), mouseDist);
    float kept = saturate(reveal * revealStrength);
    float gray = luma(rgb);
    float3 grayRgb = float3(gray, gray, gray);
    float3 beforeAtmosphere = rgb;
    if (preset < 0.5) {
      float mist = gray * (0.78 + fog * 0.18) + fog * 0.025;
      rgb = lerp(rgb, float3(mist, mist, mist), deepBlend * fogAmount);
    } else if (preset < 1.5) {
      rgb = lerp(rgb, grayRgb, deepBlend * 0.96);
    } else if (preset < 2.5) {
      float gradient = sCurve(revealRadius * 0.35, max(revealRadius * 3.2, 160.0), mouseDist);
      rgb = lerp(rgb, grayRgb, deepBlend * fogAmount * 0.18 * gradient);
    } else {
      rgb = lerp(rgb, grayRgb, deepBlend * 0.72);
      rgb = pow(max(rgb, 0.0), 1.0 + deepBlend * 0.38);
    }
    float localDark = deepBlend * darkness * (1.0 - kept);
    rgb = rgb * max(0.0, 1.0 - localDark);
    float faint = deepBlend * kept * 0.18;
    rgb = lerp(rgb, beforeAtmosphere * (0.62 + 0.18 * (1.0 - deepBlend)), faint);
  }

  return float4(saturate(rgb), 1.0);
}

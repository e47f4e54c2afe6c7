/*
 * Drives the sleep and wake atmosphere. Each frame, updateSleepState enters sleep once the mouse
 * has been idle and the content static long enough. On motion it calls startWakeDispersion, which
 * records the blends reached and a natural wake time. While dispersing, advanceDispersion winds
 * sleepBlend and deepBlend down from those values; it runs faster as updateWakeEnergy builds
 * energy from brisk, reversing mouse motion. Otherwise followBlends moves the blends toward their
 * targets.
 */
#include "effects/sleep.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "base/clamp.h"
#include "base/log.h"
#include "base/settings.h"

namespace {

// Shortest natural wake. A longer wakeMs adds time only in proportion to the square root of the
// deep blend at wake.
constexpr uint32_t WakeFloorMs = 2800;

// The blend step: sleep follows its entry curve or decays; the deep-sleep
// atmosphere rises slowly toward its target and falls fast.
void followBlends(SleepState& sleep, const Settings& s, uint64_t now, float dt) {
  // Elapsed time in 16 ms frames, never under one; each exponential step below scales with it.
  const float k = std::fmax(dt / 16.0f, 1.0f);
  if (sleep.sleeping && sleep.sleepStartAt != 0) {
    // While asleep, the blend follows the time since entry over at least 1000 ms. Example: 1000 ms
    // into a 2000 ms entry gives smootherstep(0.5) = 0.5.
    const float enter = static_cast<float>(s.sleepEnterMs > 1000 ? s.sleepEnterMs : 1000);
    sleep.sleepBlend = smootherstep(clamp01(static_cast<float>(now - sleep.sleepStartAt) / enter));
  } else {
    // Awake, the blend keeps a quarter of itself per 16 ms and snaps to 0 below 0.001, so it ends.
    sleep.sleepBlend *= std::pow(0.25f, k);
    if (sleep.sleepBlend < 0.001f) sleep.sleepBlend = 0.0f;
  }

  float target = 0.0f;
  if (sleep.sleeping && s.deepEnabled && sleep.sleepStartAt != 0) {
    // Deep sleep begins once both the entry and the deep delay have passed. Its target then rises
    // along t²(3 − 2t) over at least 1000 ms.
    const uint64_t deepAt = sleep.sleepStartAt + s.sleepEnterMs + s.deepDelayMs;
    if (now > deepAt) {
      const float fade = static_cast<float>(s.deepFadeMs > 1000 ? s.deepFadeMs : 1000);
      const float t = clamp01(static_cast<float>(now - deepAt) / fade);
      target = t * t * (3.0f - 2.0f * t);
    }
  }
  const float before = sleep.deepBlend;
  // Each 16 ms closes 18 % of the gap when rising and 80 % when falling; from 0 toward 1, the
  // first frame reaches 0.18.
  const float r = target > before ? 0.82f : 0.2f;
  const float next = before + (1.0f - std::pow(r, k)) * (target - before);
  sleep.deepBlend = std::fabs(next - target) < 0.001f ? target : next;
  if (before < 0.01f && sleep.deepBlend >= 0.01f) writeLog("DEEP SLEEP atmosphere fade started");
  if (before < 0.94f && sleep.deepBlend >= 0.94f) writeLog("DEEP SLEEP atmosphere near full");
}

// The dispersion has run its course: the view is awake and clear.
void finishDispersion(SleepState& sleep) {
  sleep.dispersing = false;
  sleep.sleepBlend = 0.0f;
  sleep.deepBlend = 0.0f;
  sleep.deepAtWake = 0.0f;
  sleep.sleepAtWake = 0.0f;
  sleep.wakeProgress = 0.0f;
  sleep.wakeEnergy = 0.0f;
  sleep.energyLastAt = 0;
}

void advanceDispersion(SleepState& sleep, uint64_t now, float dt) {
  const float e = clamp01(sleep.wakeEnergy);
  const float n = static_cast<float>(sleep.naturalWakeMs != 0 ? sleep.naturalWakeMs : 1);
  // With no energy, progress takes naturalWakeMs (16 ms adds 16/2800 ≈ 0.0057 to a 2800 ms wake).
  // At full energy it runs eleven times faster.
  sleep.wakeProgress = clamp01(sleep.wakeProgress + (std::pow(e, 1.55f) * 10.0f + 1.0f) * dt / n);
  sleep.deepBlend = (1.0f - smootherstep(sleep.wakeProgress)) * sleep.deepAtWake;
  // After a deep sleep the clear hole keeps its clouds for the first 18 % of
  // the progress while the atmosphere already lifts.
  const float knee = sleep.deepAtWake > 0.12f ? 0.18f : 0.0f;
  const float span = 1.0f - knee > 0.01f ? 1.0f - knee : 0.01f;
  sleep.sleepBlend = (1.0f - smootherstep(clamp01((sleep.wakeProgress - knee) / span))) * sleep.sleepAtWake;
  // Dispersion ends only when progress reaches 1; then every blend and energy field is cleared.
  if (sleep.wakeProgress < 1.0f) return;

  char line[180] = {};
  std::snprintf(line, sizeof(line), "WAKE dispersion complete elapsed=%" PRIu64 " ms finalEnergy=%.2f",
                now - sleep.wakeStartAt, static_cast<double>(sleep.wakeEnergy));
  writeLog(line);
  finishDispersion(sleep);
}

}  // namespace

bool wakeTriggerApplies(const SleepState& sleep) {
  return sleep.sleeping || sleep.sleepBlend > 0.01f || sleep.deepBlend > 0.01f;
}

void clearSleepAndWake(SleepState& sleep) {
  sleep.sleeping = false;
  sleep.dispersing = false;
  sleep.sleepBlend = 0.0f;
  sleep.deepBlend = 0.0f;
  sleep.sleepAtWake = 0.0f;
  sleep.deepAtWake = 0.0f;
  sleep.wakeProgress = 0.0f;
  sleep.wakeEnergy = 0.0f;
  sleep.sleepStartAt = 0;
  sleep.wakeStartAt = 0;
  sleep.energyLastAt = 0;
}

// Exit without dispersion: the blends drop to 0 at once, and the wake fields stay as they are.
void leaveSleepAtOnce(SleepState& sleep) {
  sleep.sleeping = false;
  sleep.sleepStartAt = 0;
  sleep.dispersing = false;
  sleep.sleepBlend = 0.0f;
  sleep.deepBlend = 0.0f;
}

void clearSwitchedOffSleep(SleepState& sleep) {
  sleep.sleeping = false;
  sleep.sleepBlend = 0.0f;
}

void clearSwitchedOffDeepSleep(SleepState& sleep) {
  sleep.deepBlend = 0.0f;
  sleep.dispersing = false;
}

void updateSleepState(EffectState& state, const Settings& s, uint64_t now, float dt, IntPoint cursor) {
  SleepState& sleep = state.sleep;
  MotionProbeState& motion = state.motion;
  // When focus is off or sleep is disabled, sleep exits at once. The content clock restarts, so
  // static time counts again from here.
  if (!state.focusOn || !s.sleepEnabled) {
    if (sleep.sleeping) writeLog("SLEEP exit: focus/settings");
    leaveSleepAtOnce(sleep);
    motion.contentChangedAt = now;
    return;
  }

  const uint64_t lastMotionAt = state.cursor.lastMotionAt;
  const bool idle = lastMotionAt != 0 && now - lastMotionAt >= s.sleepDelayMs;
  const bool isStatic = motion.baselineValid && motion.contentChangedAt != 0 &&
                        now - motion.contentChangedAt >= s.sleepStaticMs && !motion.contentMoving;
  // Content that is not static wakes a sleeping view; the reason is content motion only if the
  // mouse is idle. Static content with a recent mouse move wakes it for mouse motion. Sleep starts
  // only when both hold and no dispersion is running.
  if (!isStatic) {
    if (sleep.sleeping) startWakeDispersion(state, s, now, cursor, idle ? "content motion" : "mouse motion");
  } else if (!idle) {
    if (sleep.sleeping) startWakeDispersion(state, s, now, cursor, "mouse motion");
  } else if (!sleep.sleeping && !sleep.dispersing) {
    sleep.sleepStartAt = now;
    sleep.sleeping = true;
    char line[180] = {};
    std::snprintf(line, sizeof(line), "SLEEP enter idle=%" PRIu64 " ms static=%" PRIu64 " ms preset=%d",
                  now - lastMotionAt, now - motion.contentChangedAt, static_cast<int>(s.preset));
    writeLog(line);
  }

  // Dispersion owns the blends until it finishes.
  if (sleep.dispersing) {
    advanceDispersion(sleep, now, dt);
  } else {
    followBlends(sleep, s, now, dt);
  }
}

void startWakeDispersion(EffectState& state, const Settings& s, uint64_t now, IntPoint cursor, const char* reason) {
  SleepState& sleep = state.sleep;
  if (sleep.dispersing) return;
  const float sb = sleep.sleepBlend;
  const float db = sleep.deepBlend;
  sleep.sleeping = false;
  sleep.sleepStartAt = 0;
  // Sleep ends either way, but with both blends under 0.01 there is nothing to disperse, and
  // followBlends lets the rest decay.
  if (sb < 0.01f && db < 0.01f) return;

  sleep.wakeStartAt = now;
  sleep.energyLastAt = now;
  sleep.sleepAtWake = sb;
  sleep.deepAtWake = db;
  sleep.dispersing = true;
  sleep.wakeProgress = 0.0f;
  sleep.wakeEnergy = 0.0f;
  sleep.energyLastPos = cursor;
  sleep.energyLastDelta = FloatPoint{};
  sleep.energyHalfLogged = false;
  sleep.energyNearFullLogged = false;
  // Example: wakeMs 6000 and a deep blend of 0.25 give 3200 × 0.5 + 2800 = 4400 ms; without deep
  // sleep it is 2800 ms.
  const float extra = static_cast<float>((s.wakeMs > WakeFloorMs ? s.wakeMs : WakeFloorMs) - WakeFloorMs);
  sleep.naturalWakeMs = static_cast<uint32_t>(
      std::lround(extra * std::sqrt(std::fmax(sleep.deepAtWake, 0.0f)) + static_cast<float>(WakeFloorMs)));

  char line[220] = {};
  std::snprintf(line, sizeof(line), "WAKE dispersion start reason=%s fromSleep=%.2f fromDeep=%.2f natural=%" PRIu32 " ms",
                reason, static_cast<double>(sleep.sleepAtWake), static_cast<double>(sleep.deepAtWake),
                sleep.naturalWakeMs);
  writeLog(line);
}

void updateWakeEnergy(SleepState& sleep, IntPoint pos, uint64_t now) {
  if (!sleep.dispersing) {
    sleep.energyLastAt = 0;
    sleep.wakeEnergy = 0.0f;
    return;
  }
  // The first sample after a reset only sets the reference position and time.
  if (sleep.energyLastAt == 0) {
    sleep.energyLastAt = now;
    sleep.energyLastPos = pos;
    return;
  }
  const uint64_t elapsed = now - sleep.energyLastAt;
  // Intervals are held to 1..120 ms, so a stall neither divides by 0 nor makes one huge step.
  const float dt = static_cast<float>(elapsed < 1 ? 1 : (elapsed > 120 ? 120 : elapsed));
  // In double from 64-bit differences: a jump across a large desktop must
  // not overflow the squares.
  const double dxd = static_cast<double>(static_cast<int64_t>(pos.x) - sleep.energyLastPos.x);
  const double dyd = static_cast<double>(static_cast<int64_t>(pos.y) - sleep.energyLastPos.y);
  const float dist = static_cast<float>(std::sqrt(dxd * dxd + dyd * dyd));
  const float dx = static_cast<float>(dxd);
  const float dy = static_cast<float>(dyd);

  // Between samples, energy decays with a 780 ms time constant.
  sleep.wakeEnergy *= std::exp(-dt / 780.0f);
  if (dist > 1.5f) {
    // Speed in px/s maps linearly from 0 at 520 to 1 at 2620. Example: 40 px in 16 ms is 2500
    // px/s, a gain of about 0.94.
    const float gain = clamp01((1000.0f * dist / dt - 520.0f) / 2100.0f);
    const FloatPoint p = sleep.energyLastDelta;
    const float plen = std::sqrt(p.x * p.x + p.y * p.y);
    float bonus = 0.0f;
    if (plen > 1.0f) {
      const float cosine = (p.x * dx + p.y * dy) / (std::fmax(dist, 0.001f) * plen);
      // A turn of more than about 100 degrees from the last movement adds 0.105 to the base step
      // of 0.024.
      if (cosine < -0.18f) bonus = 0.105f;
    }
    float f = dt / 16.0f;
    f = f < 0.55f ? 0.55f : (f > 2.2f ? 2.2f : f);
    sleep.wakeEnergy = clamp01((0.024f + bonus) * gain * f + sleep.wakeEnergy);
    // The reference direction changes only on movement over 1.5 px, so jitter does not disturb
    // reversal detection.
    sleep.energyLastDelta = FloatPoint{dx, dy};
  }
  sleep.energyLastPos = pos;
  sleep.energyLastAt = now;

  // startWakeDispersion resets these flags, so each line is logged once per dispersion.
  if (!sleep.energyHalfLogged && sleep.wakeEnergy >= 0.5f) {
    sleep.energyHalfLogged = true;
    writeLog("WAKE dispersion energy 50%");
  }
  if (!sleep.energyNearFullLogged && sleep.wakeEnergy >= 0.9f) {
    sleep.energyNearFullLogged = true;
    writeLog("WAKE dispersion energy 90%");
  }
}

// The wait rules of the pipeline stages, as plain predicates over hour
// counts: h the waiting stage's hour, u its upstream's, f a follower's, W the
// look-ahead window (N x 24 + 24 hours), R the ring size (N x 24 + 48 hour
// slots). A finished upstream satisfies every upstream part.
#pragma once

namespace PipelineRules {

// Commitment hour step: upstream a window and three hours ahead.
inline bool CommitUpstream(long long h, long long u, bool upstreamFinished, int window) {
    return upstreamFinished || (h < u - 2 && u - h >= window);
}
// Commitment hour step, per follower: no slot overwritten that the follower
// has not read (a follower that takes whole days reads from its day start).
inline bool CommitFollower(long long h, long long f, bool followerSinglePassDays, int ring) {
    return followerSinglePassDays ? h - f < ring - 2 : h - (f / 24 * 24) < ring - 1;
}
// Commitment day start (pumped-storage price adjustment, hydro coordination).
inline bool CommitDayFollower(long long h, long long f, int ring) { return h - f < ring - 2; }
// Look-ahead adjustment: the upstream a whole window past the day start.
inline bool LookAheadUpstream(long long h, long long u, bool upstreamFinished, int window) {
    return upstreamFinished || (h < u && h + window < u);
}
// Dispatch hour step; `windowRule` for the look-ahead dispatch stage.
inline bool DispatchUpstream(long long h, long long u, bool upstreamFinished, bool windowRule, int window) {
    return upstreamFinished || (h < u - 2 && (!windowRule || u - h >= window));
}
inline bool DispatchFollower(long long h, long long f, int ring) { return h < f + ring - 23; }
// CAES scheduling of the look-ahead dispatch stage.
inline bool CaesUpstream(long long h, long long u, bool upstreamFinished, int window) {
    return upstreamFinished || (h < u && u >= h + window);
}

// The hours of a look-ahead window that starts at `dayStart`: W, cut to the
// hours left of the study.
inline int WindowHours(long long dayStart, long long studyHours, int window) {
    long long hours = window;
    if (dayStart + hours > studyHours) hours = studyHours - dayStart;
    return static_cast<int>(hours);
}

}  // namespace PipelineRules

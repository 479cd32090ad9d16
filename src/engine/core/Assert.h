#pragma once
// LAMPLIT_ASSERT(condition, why) checks a promise the code makes to itself: an index a class
// keeps in range, an owner a caller must pass. It is never for what a player, a file or the
// network hands us; bad data stays a log line and a sound default. Debug builds (the sanitizer
// build among them) stop at a broken promise with its place and reason; other builds drop the
// check without evaluating it.

namespace engine {
[[noreturn]] void AssertFailed(const char* condition, const char* why, const char* file, int line);
}  // namespace engine

#ifdef NDEBUG
#define LAMPLIT_ASSERT(condition, why) ((void)0)
#else
#define LAMPLIT_ASSERT(condition, why) \
    ((condition) ? (void)0 : ::engine::AssertFailed(#condition, why, __FILE__, __LINE__))
#endif

#pragma once

// Lock annotations for clang's -Wthread-safety analysis: what a lock guards
// and which locks a function needs. Empty on other compilers.

#if defined(__clang__)
#define KESTRUM_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KESTRUM_THREAD_ANNOTATION(x)
#endif

// A class that is a lock.
#define CAPABILITY(name) KESTRUM_THREAD_ANNOTATION(capability(name))
// A class whose objects hold a lock for their lifetime.
#define SCOPED_CAPABILITY KESTRUM_THREAD_ANNOTATION(scoped_lockable)
// A member read and written only with `lock` held.
#define GUARDED_BY(lock) KESTRUM_THREAD_ANNOTATION(guarded_by(lock))
// A pointer member whose target is used only with `lock` held.
#define PT_GUARDED_BY(lock) KESTRUM_THREAD_ANNOTATION(pt_guarded_by(lock))
// A function called only with the locks held.
#define REQUIRES(...) KESTRUM_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// A function called only without the locks held.
#define EXCLUDES(...) KESTRUM_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// A function that takes the locks (no argument: the object itself).
#define ACQUIRE(...) KESTRUM_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// A function that releases the locks (no argument: the object itself).
#define RELEASE(...) KESTRUM_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// A function that tries to take the lock and answers `result` on success.
#define TRY_ACQUIRE(...) KESTRUM_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// A function that answers the lock it names.
#define RETURN_CAPABILITY(x) KESTRUM_THREAD_ANNOTATION(lock_returned(x))
// For the few functions whose locking the analysis cannot follow.
#define NO_THREAD_SAFETY_ANALYSIS KESTRUM_THREAD_ANNOTATION(no_thread_safety_analysis)

/*
 * Turns GIO's asynchronous mount and unmount calls into blocking ones that a stop request can cut
 * short. Each call is started under a ContextWait; its callback stores the outcome in a CallResult
 * and calls Finish, and Run iterates a private main context until then. While a mount runs,
 * LoginAnswers replies to the questions from that same loop. Mount then polls the local path until
 * it can be listed, and undoes its own mount through Unmount when no readable path comes out.
 * Unmount goes ahead only when both the location and the mount found for it have the smb scheme.
 */
#include "components/VoFile/share_mount.h"

#include <dirent.h>
#include <gio/gio.h>
#include <glib-unix.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/com/thread_stop_slot.h"

namespace kestrum {
namespace {

// Owns one reference of a GObject.
template <class T>
class GRef final {
 public:
  // Takes over the reference the caller holds and adds none, which fits GIO functions that return
  // a new reference; null is allowed.
  explicit GRef(T* object = nullptr) : object_(object) {}
  ~GRef() {
    if (object_) g_object_unref(object_);
  }
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  T* get() const { return object_; }

 private:
  T* object_;
};

// Owns a GError.
class GErrorHolder final {
 public:
  ~GErrorHolder() { g_clear_error(&error_); }
  GError** out() { return &error_; }
  GError* get() const { return error_; }
  std::string message() const { return error_ ? error_->message : "unknown error"; }
  bool Is(GIOErrorEnum code) const { return error_ && g_error_matches(error_, G_IO_ERROR, code); }

 private:
  GError* error_ = nullptr;
};

// Runs GIO's asynchronous calls on a main context of the calling thread's
// own and waits for them, cancelling them when the calling thread's job is
// asked to stop.
class ContextWait final {
 public:
  // A GIO call reports back to the context that is thread-default when it starts, so this object
  // must exist before the call is started. Push and pop have to happen on the same thread.
  ContextWait() : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
    g_main_context_push_thread_default(context_);
  }
  ~ContextWait() {
    g_object_unref(cancellable_);
    // Callbacks of cancelled calls may still be queued; they must run (and
    // find this object alive) before the context goes.
    while (g_main_context_pending(context_)) g_main_context_iteration(context_, FALSE);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  ContextWait(const ContextWait&) = delete;
  ContextWait& operator=(const ContextWait&) = delete;

  // A call that Run waits for needs this cancellable: after a stop, Run still waits for Finish,
  // and cancelling is what makes it come early.
  GCancellable* cancellable() const { return cancellable_; }
  // Marks the call finished; for the callbacks.
  void Finish() { finished_ = true; }
  // Iterates until the call finished. Answers true when a stop was asked
  // for meanwhile (the call was cancelled and has finished since).
  bool Run() {
    GSource* stop = nullptr;
    int fd = ThreadStopFd();
    // A stop asked for earlier cancels at once; the loop below still runs, because the callback
    // has yet to deliver its result.
    if (ThreadStopRequested()) {
      Stop();
    } else if (fd >= 0) {
      // The stop descriptor becomes a source of the same context, so one blocking iteration wakes
      // for either the call's completion or the stop.
      stop = g_unix_fd_source_new(fd, G_IO_IN);
      g_source_set_callback(stop, G_SOURCE_FUNC(&ContextWait::OnStop), this,
                            nullptr);
      g_source_attach(stop, context_);
    }
    while (!finished_) g_main_context_iteration(context_, TRUE);
    if (stop) {
      // OnStop may have removed the source already; destroying it again does nothing, and the
      // unref drops the reference kept from its creation.
      g_source_destroy(stop);
      g_source_unref(stop);
    }
    return stopped_;
  }

 private:
  static gboolean OnStop(gint, GIOCondition, gpointer self_pointer) {
    static_cast<ContextWait*>(self_pointer)->Stop();
    // Removing the source after the first hit keeps a descriptor that stays readable from waking
    // the loop over and over.
    return G_SOURCE_REMOVE;
  }
  void Stop() {
    stopped_ = true;
    g_cancellable_cancel(cancellable_);
  }

  GMainContext* context_;
  GCancellable* cancellable_;
  bool finished_ = false;
  bool stopped_ = false;
};

// Answers the share's questions with the login, once: a second question
// means the first answer was refused.
class LoginAnswers final {
 public:
  explicit LoginAnswers(const ShareLogin& login) : login_(login) {
    std::string_view user = login.user;
    // Splits at the first backslash: LAB\scan gives domain LAB and user scan, while plain scan
    // leaves the domain empty and unsent.
    size_t slash = user.find('\\');
    if (slash != std::string_view::npos) {
      domain_ = std::string(user.substr(0, slash));
      user_ = std::string(user.substr(slash + 1));
    } else {
      user_ = std::string(user);
    }
  }

  // The handlers keep a bare pointer to this object, so they must be disconnected before it is
  // destroyed, as Mount does.
  void Attach(GMountOperation* operation) {
    g_signal_connect(operation, "ask-password", G_CALLBACK(&LoginAnswers::OnAskPassword), this);
    g_signal_connect(operation, "ask-question", G_CALLBACK(&LoginAnswers::OnAskQuestion), this);
  }
  int questions() const { return questions_; }
  bool anonymous() const { return user_.empty(); }

 private:
  static void OnAskPassword(GMountOperation* operation, const char*, const char*, const char*,
                            GAskPasswordFlags flags, gpointer self_pointer) {
    auto* self = static_cast<LoginAnswers*>(self_pointer);
    // The counter goes from 0 to 1 on the first question, which gets an answer, and to 2 on the
    // second, which is aborted; Mount reads a count above 1 as a refused login.
    if (self->questions_++ > 0) {
      g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
      return;
    }
    g_mount_operation_set_password_save(operation, G_PASSWORD_SAVE_NEVER);
    if (self->user_.empty()) {
      // Without a user name, only a share that accepts anonymous access can be answered. Otherwise
      // the count stays at 1 and Mount reports that a name is needed.
      if (!(flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED)) {
        g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
        return;
      }
      g_mount_operation_set_anonymous(operation, TRUE);
    } else {
      g_mount_operation_set_anonymous(operation, FALSE);
      g_mount_operation_set_username(operation, self->user_.c_str());
      if (!self->domain_.empty()) g_mount_operation_set_domain(operation, self->domain_.c_str());
      g_mount_operation_set_password(operation, self->login_.password.c_str());
    }
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
  }

  static void OnAskQuestion(GMountOperation* operation, const char*, const char**, gpointer) {
    // Nobody is there to answer.
    g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
  }

  const ShareLogin& login_;
  std::string user_;
  std::string domain_;
  int questions_ = 0;
};

// Links one running call to its waiter. It is passed as the callback's user data, so it must live
// until Run returns.
struct CallResult {
  explicit CallResult(ContextWait* w) : wait(w) {}
  ContextWait* wait;
  GErrorHolder error;
  bool ok = false;
};

void OnMounted(GObject* source, GAsyncResult* result, gpointer call_pointer) {
  auto* call = static_cast<CallResult*>(call_pointer);
  call->ok = g_file_mount_enclosing_volume_finish(G_FILE(source), result, call->error.out());
  call->wait->Finish();
}

void OnUnmounted(GObject* source, GAsyncResult* result, gpointer call_pointer) {
  auto* call = static_cast<CallResult*>(call_pointer);
  call->ok = g_mount_unmount_with_operation_finish(G_MOUNT(source), result, call->error.out());
  call->wait->Finish();
}

// gvfsd-fuse shows a new mount a moment after gvfs reports it mounted, and
// until then reading below its path fails (EIO for up to about half a
// second here). Waits until the folder can be listed, so that the caller's
// first file operation finds the share. Answers the last errno, 0 when
// readable, ECANCELED when the job was asked to stop.
int WaitUntilReadable(const std::string& path) {
  constexpr int kPauseMs = 50;
  constexpr int kLimitMs = 10000;
  int error = 0;
  // Tries after 0, 50, 100 and so on up to 10000 ms of pauses, at most 201 tries; time spent
  // inside opendir and readdir is not counted.
  for (int waited = 0;; waited += kPauseMs) {
    DIR* folder = opendir(path.c_str());
    if (folder) {
      errno = 0;
      while (readdir(folder) != nullptr) {
      }
      error = errno;
      closedir(folder);
      if (error == 0) return 0;
    } else {
      error = errno;
    }
    if (waited >= kLimitMs) return error;
    if (WaitForStopOr(-1, 0, kPauseMs) == StopWait::kStopRequested) return ECANCELED;
  }
}

GFile* FileOf(const std::string& location) {
  if (location.starts_with("smb://")) return g_file_new_for_uri(location.c_str());
  return g_file_new_for_path(location.c_str());
}

}  // namespace

Result<ShareMount::Mounted> ShareMount::Mount(const std::string& uri, const ShareLogin& login) {
  if (ThreadStopRequested())
    return Status::Error("The share was not mounted: the job is stopping", ECANCELED);
  GRef<GFile> file(g_file_new_for_uri(uri.c_str()));
  Mounted answer;
  {
    ContextWait wait;
    GRef<GMountOperation> operation(g_mount_operation_new());
    LoginAnswers answers(login);
    answers.Attach(operation.get());
    CallResult call(&wait);
    g_file_mount_enclosing_volume(file.get(), G_MOUNT_MOUNT_NONE, operation.get(),
                                  wait.cancellable(), &OnMounted, &call);
    // Returns only after OnMounted has run, even when cancelled, so `call` on this stack frame
    // outlives its use.
    bool stopped = wait.Run();
    // After this no signal can reach `answers`, which is destroyed before `operation`.
    g_signal_handlers_disconnect_by_data(operation.get(), &answers);
    // A mount that completed in spite of the stop is not dropped here: it is recorded below as
    // mounted by this call.
    if (stopped && !call.ok)
      return Status::Error("Mounting the share was given up: the job is stopping", ECANCELED);
    // An already mounted share passes as success with mounted_here left false, which keeps the
    // failure paths below from unmounting what this call did not mount.
    if (call.ok) {
      answer.mounted_here = true;
    } else if (!call.error.Is(G_IO_ERROR_ALREADY_MOUNTED)) {
      if (answers.questions() > 1)
        return Status::Error("The share refused the user name or password", EACCES);
      if (answers.questions() == 1 && answers.anonymous())
        return Status::Error("The share asks for a user name and password (Username is empty)",
                             EACCES);
      return Status::Error("Cannot mount the share: " + call.error.message(), EIO);
    }
  }
  char* path = g_file_get_path(file.get());
  if (!path) {
    std::string why =
        "The share is mounted but has no local path (is gvfsd-fuse running, with "
        "XDG_RUNTIME_DIR writable?)";
    if (answer.mounted_here) {
      Status undone = Unmount(uri, false);
      if (!undone.ok()) why += "; unmounting it again failed: " + undone.message();
    }
    return Status::Error(why, ENOENT);
  }
  answer.path = path;
  g_free(path);
  if (int error = WaitUntilReadable(answer.path); error != 0) {
    std::string why = error == ECANCELED
                          ? "The share was mounted, but the job is stopping"
                          : "The share is mounted but its local path " + answer.path +
                                " cannot be read: " + std::strerror(error);
    if (answer.mounted_here) {
      Status undone = Unmount(uri, false);
      if (!undone.ok()) why += "; unmounting it again failed: " + undone.message();
    }
    return Status::Error(why, error);
  }
  return answer;
}

Status ShareMount::Unmount(const std::string& location, bool force) {
  GRef<GFile> file(FileOf(location));
  // gvfs maps its local paths back to the share's URI; anything else is no
  // share and is never unmounted here.
  if (!g_file_has_uri_scheme(file.get(), "smb"))
    return Status::Error(location + " lies on no network share", EINVAL);
  ContextWait wait;
  GErrorHolder error;
  GRef<GMount> mount(g_file_find_enclosing_mount(file.get(), wait.cancellable(), error.out()));
  if (!mount.get()) {
    if (error.Is(G_IO_ERROR_NOT_FOUND))
      return Status::Error("No share is mounted at " + location, ENOENT);
    return Status::Error("Cannot find the share mounted at " + location + ": " + error.message(),
                         EIO);
  }
  // The mount found is checked as well as the location, since the mount is what gets unmounted.
  GRef<GFile> root(g_mount_get_root(mount.get()));
  if (!g_file_has_uri_scheme(root.get(), "smb"))
    return Status::Error(location + " lies on no network share", EINVAL);
  CallResult call(&wait);
  g_mount_unmount_with_operation(mount.get(),
                                 force ? G_MOUNT_UNMOUNT_FORCE : G_MOUNT_UNMOUNT_NONE, nullptr,
                                 wait.cancellable(), &OnUnmounted, &call);
  bool stopped = wait.Run();
  // Success is tested before the stop, because an unmount may complete although a stop arrived.
  if (call.ok) return Status::Ok();
  if (stopped) return Status::Error("Unmounting the share was given up: the job is stopping", ECANCELED);
  if (call.error.Is(G_IO_ERROR_BUSY))
    return Status::Error("The share at " + location + " is in use: " + call.error.message(), EBUSY);
  return Status::Error("Cannot unmount the share at " + location + ": " + call.error.message(), EIO);
}

}  // namespace kestrum

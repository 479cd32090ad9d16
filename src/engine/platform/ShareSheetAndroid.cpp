// The share sheet through the Java bridge: an ACTION_SEND intent with the text, wrapped in the
// system's chooser and started from SDL's activity. Every local reference made here is let go
// when its wrapper ends, and every Java call is followed by a check for a Java exception: one
// that was thrown is cleared (it would otherwise abort the next call) and the share stops with
// a log line.
#ifdef __ANDROID__
#include <SDL_system.h>
#include <jni.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/platform/ShareSheet.h"

namespace engine::platform {
namespace {

// Owns one local reference.
template <class T>
class Local {
  public:
    Local(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~Local() {
        if (ref_) env_->DeleteLocalRef(ref_);
    }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

  private:
    JNIEnv* env_;
    T ref_;
};

// True (after clearing it and one log line) when the last call threw.
bool Threw(JNIEnv* env, const char* step) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    Log::Warning(std::string("Share: the Java call ") + step + " threw; nothing is shared");
    return true;
}

}  // namespace

bool ShareText(const std::string& text) {
    auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    if (!env) return false;
    Local<jobject> activity(env, static_cast<jobject>(SDL_AndroidGetActivity()));
    if (Threw(env, "SDL_AndroidGetActivity") || !activity) return false;

    Local<jclass> intentClass(env, env->FindClass("android/content/Intent"));
    if (Threw(env, "FindClass(Intent)") || !intentClass) return false;
    const jclass intents = intentClass.get();
    const auto method = [&](const char* name, const char* signature) {
        const jmethodID id = env->GetMethodID(intents, name, signature);
        return Threw(env, name) ? nullptr : id;
    };
    const auto staticString = [&](const char* name) {
        const jfieldID id = env->GetStaticFieldID(intents, name, "Ljava/lang/String;");
        if (Threw(env, name) || !id) return static_cast<jobject>(nullptr);
        const jobject value = env->GetStaticObjectField(intents, id);
        return Threw(env, name) ? nullptr : value;
    };

    const jmethodID create = method("<init>", "()V");
    const jmethodID setAction = method("setAction", "(Ljava/lang/String;)Landroid/content/Intent;");
    const jmethodID putExtra =
        method("putExtra", "(Ljava/lang/String;Ljava/lang/String;)Landroid/content/Intent;");
    const jmethodID setType = method("setType", "(Ljava/lang/String;)Landroid/content/Intent;");
    if (!create || !setAction || !putExtra || !setType) return false;
    const jmethodID createChooser = env->GetStaticMethodID(
        intents, "createChooser",
        "(Landroid/content/Intent;Ljava/lang/CharSequence;)Landroid/content/Intent;");
    if (Threw(env, "createChooser") || !createChooser) return false;

    Local<jobject> intent(env, env->NewObject(intents, create));
    if (Threw(env, "new Intent()") || !intent) return false;
    Local<jobject> actionSend(env, staticString("ACTION_SEND"));
    Local<jobject> extraText(env, staticString("EXTRA_TEXT"));
    if (!actionSend || !extraText) return false;
    Local<jstring> message(env, env->NewStringUTF(text.c_str()));
    if (Threw(env, "NewStringUTF(text)") || !message) return false;
    Local<jstring> plain(env, env->NewStringUTF("text/plain"));
    if (Threw(env, "NewStringUTF(type)") || !plain) return false;
    Local<jstring> title(env, env->NewStringUTF(""));
    if (Threw(env, "NewStringUTF(title)") || !title) return false;

    // The builder calls hand the same intent back, as a new local reference each.
    Local<jobject> afterAction(env,
                               env->CallObjectMethod(intent.get(), setAction, actionSend.get()));
    if (Threw(env, "setAction")) return false;
    Local<jobject> afterExtra(
        env, env->CallObjectMethod(intent.get(), putExtra, extraText.get(), message.get()));
    if (Threw(env, "putExtra")) return false;
    Local<jobject> afterType(env, env->CallObjectMethod(intent.get(), setType, plain.get()));
    if (Threw(env, "setType")) return false;
    Local<jobject> chooser(
        env, env->CallStaticObjectMethod(intents, createChooser, intent.get(), title.get()));
    if (Threw(env, "createChooser") || !chooser) return false;

    Local<jclass> activityClass(env, env->GetObjectClass(activity.get()));
    if (Threw(env, "GetObjectClass(activity)") || !activityClass) return false;
    const jmethodID startActivity =
        env->GetMethodID(activityClass.get(), "startActivity", "(Landroid/content/Intent;)V");
    if (Threw(env, "startActivity lookup") || !startActivity) return false;
    env->CallVoidMethod(activity.get(), startActivity, chooser.get());
    return !Threw(env, "startActivity");
}

}  // namespace engine::platform
#endif

/*
 * Opens the store page or a saved link, shares the store link on Android and answers questions
 * about the device. The class works through static methods, and what it remembers lives in the
 * preference store of the attached world, looked up anew on each use. With no world attached, a
 * read yields an empty link and a write is dropped, each with a warning.
 */
#include "menus/StaticClass.h"

#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/World.h"

#ifdef __ANDROID__
#include <SDL_system.h>
#include <jni.h>
#endif

namespace {
// The caller's name serves only the warning. The store belongs to the world, so callers use the
// pointer at once and do not keep it.
engine::PrefStore* Prefs(const char* caller) {
    if (engine::World* world = StaticClass::AttachedWorld()) return &world->Prefs();
    engine::Log::Warning(std::string(caller) + ": no preference store attached");
    return nullptr;
}
}  // namespace

void StaticClass::RateApp() {
    engine::Device::OpenURL(StorePageLink());
    // The platform never says whether the page opened; the offer counts as made either way.
    if (auto* prefs = Prefs("RateApp")) prefs->SetInt(RATE, 1);
}

// Without a saved link this goes through RateApp, which also sets RATE: such a tap counts as
// having rated.
void StaticClass::MoreGame() {
    const std::string link = MoreGameLink();
    if (link.empty())
        RateApp();
    else
        engine::Device::OpenURL(link);
}

// An empty result means either that no link is saved or that no store is attached; MoreGame treats
// both alike.
std::string StaticClass::MoreGameLink() {
    auto* prefs = Prefs("MoreGameLink");
    return prefs ? prefs->GetString(MORE_GAME, "") : std::string();
}

void StaticClass::SetMoreGameLink(const std::string& link) {
    if (auto* prefs = Prefs("MoreGameLink")) prefs->SetString(MORE_GAME, link);
}

bool StaticClass::IsAndroid() {
#ifdef __ANDROID__
    return true;
#else
    return false;
#endif
}

bool StaticClass::IsIpad() {
    const float aspect = engine::Device::ScreenAspect();
    // The lower bound is included, the upper one is not: 4:3 (1.333) and 16:10 (1.6) pass, while
    // 16:9 (1.778) falls just outside.
    return aspect >= 4.0f / 3.0f && aspect < 1.775f;
}

// Builds a text share intent through JNI and shows the system chooser; on other platforms it does
// nothing.
void StaticClass::ShareApp() {
#ifdef __ANDROID__
    auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
    if (!env || !activity) return;
    jclass intentClass = env->FindClass("android/content/Intent");
    jmethodID init = env->GetMethodID(intentClass, "<init>", "()V");
    jobject intent = env->NewObject(intentClass, init);
    // Reads a String constant of Intent by its field name, so the values come from the platform
    // and are not repeated here.
    auto field = [&](const char* name) {
        return env->GetStaticObjectField(
            intentClass, env->GetStaticFieldID(intentClass, name, "Ljava/lang/String;"));
    };
    jmethodID setAction =
        env->GetMethodID(intentClass, "setAction", "(Ljava/lang/String;)Landroid/content/Intent;");
    // setAction, putExtra and setType change the intent in place and return that same intent, so
    // their results can be ignored.
    env->CallObjectMethod(intent, setAction, field("ACTION_SEND"));
    jmethodID putExtra = env->GetMethodID(
        intentClass, "putExtra", "(Ljava/lang/String;Ljava/lang/String;)Landroid/content/Intent;");
    jstring message = env->NewStringUTF(StorePageLink().c_str());
    env->CallObjectMethod(intent, putExtra, field("EXTRA_TEXT"), message);
    jmethodID setType =
        env->GetMethodID(intentClass, "setType", "(Ljava/lang/String;)Landroid/content/Intent;");
    jstring plain = env->NewStringUTF("text/plain");
    env->CallObjectMethod(intent, setType, plain);
    jmethodID createChooser = env->GetStaticMethodID(
        intentClass, "createChooser",
        "(Landroid/content/Intent;Ljava/lang/CharSequence;)Landroid/content/Intent;");
    jstring title = env->NewStringUTF("");
    // The chooser is a new intent wrapped around the first, and it is the one to start.
    jobject chooser = env->CallStaticObjectMethod(intentClass, createChooser, intent, title);
    jclass activityClass = env->GetObjectClass(activity);
    jmethodID startActivity =
        env->GetMethodID(activityClass, "startActivity", "(Landroid/content/Intent;)V");
    env->CallVoidMethod(activity, startActivity, chooser);
    // A Java exception left pending would upset later JNI calls, so a failed start is cleared and
    // passes silently.
    if (env->ExceptionCheck()) env->ExceptionClear();
    // SDL hands out the activity as a local reference that the caller has to release.
    env->DeleteLocalRef(activity);
#endif
}

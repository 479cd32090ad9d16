#pragma once
// The desktop build's own ad network, behind both ad SDK interfaces. Each ad unit id has a fill
// rate, a load delay on the game clock and the error code of a failed load; fills are drawn
// from the world's seeded random numbers. A shown ad is the full-screen house advert
// ("UI/AdView") with a countdown: rewarded ads earn their reward when it ends. A created banner
// is a strip on the canvas ("UI/AdBanner"), hidden until shown. Every notice is raised through
// the main-thread queue.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Fields.h"
#include "services/AdMediationSdk.h"
#include "services/AppOpenAdSdk.h"

namespace engine {
class World;
class Node;
}  // namespace engine
class AdView;
class AdBannerView;

// How the network answers for one ad unit id.
struct HouseAdUnit {
    std::string adUnitId;
    float fillRate = 1;      // 0..1, share of loads that succeed
    float loadDelay = 0.5f;  // game-clock seconds from a load request to its answer
    int failureCode = AdErrorCode::NoFill;
    float adDuration = 5;  // seconds of countdown on screen

    static void Describe(engine::FieldList<HouseAdUnit>& f) {
        f.Field("adUnitId", &HouseAdUnit::adUnitId);
        f.Field("fillRate", &HouseAdUnit::fillRate);
        f.Field("loadDelay", &HouseAdUnit::loadDelay);
        f.Field("failureCode", &HouseAdUnit::failureCode);
        f.Field("adDuration", &HouseAdUnit::adDuration);
    }
};

enum class HouseAdKind { Interstitial, Rewarded, AppOpen };

class HouseAdNetwork : public AdMediationSdk, public AppOpenAdSdk {
  public:
    static constexpr const char* kViewTemplate = "UI/AdView";
    static constexpr const char* kBannerTemplate = "UI/AdBanner";
    // Drawing orders above every screen: banners, and over them the full-screen advert.
    static constexpr int kBannerSortingOrder = 1000;
    static constexpr int kFullScreenSortingOrder = 2000;

    explicit HouseAdNetwork(engine::World& world);
    ~HouseAdNetwork() override;

    // Units not configured answer like `DefaultUnit()`.
    void SetUnit(HouseAdUnit unit);
    void SetDefaultUnit(HouseAdUnit unit) { defaultUnit_ = std::move(unit); }
    const HouseAdUnit& Unit(const std::string& adUnitId) const;
    // Ads close by themselves when their countdown ends (headless runs and tests).
    void SetAutoClose(bool on) { autoClose_ = on; }
    bool AutoClose() const { return autoClose_; }

    // What tests and the ad view look at.
    bool IsShowingFullScreen() const { return showing_ != nullptr; }
    AdView* CurrentView() const { return showing_; }
    bool IsBannerVisible(const std::string& adUnitId) const;
    // Null until the banner is created and a canvas is there to hold it.
    AdBannerView* BannerView(const std::string& adUnitId) const;
    int LoadRequests(const std::string& adUnitId) const;

    // --- ad mediation SDK -------------------------------------------------------------------
    // Until InitializeSdk nothing is ready and interstitial and rewarded loads are refused:
    // nobody would hear the close of an advert shown before the game subscribed its notices.
    void SetSdkKey(const std::string& key) override { sdkKey_ = key; }
    void InitializeSdk() override;
    bool IsInterstitialReady(const std::string& adUnitId) override;
    void LoadInterstitial(const std::string& adUnitId) override;
    void ShowInterstitial(const std::string& adUnitId) override;
    bool IsRewardedAdReady(const std::string& adUnitId) override;
    void LoadRewardedAd(const std::string& adUnitId) override;
    void ShowRewardedAd(const std::string& adUnitId) override;
    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, engine::Color color) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;

    // --- app-open ad SDK --------------------------------------------------------------------
    void Initialize(std::function<void()> onReady) override;
    void Load(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
              LoadCallback done) override;

    // Called by the ad view.
    void ViewClosed(AdView& view);

  private:
    class HouseAppOpenAd;
    enum class SlotState { Empty, Loading, Ready };
    struct Slot {
        SlotState state = SlotState::Empty;
        int requests = 0;
    };
    struct BannerState {
        bool created = false;
        bool visible = false;
        bool filled = false;  // without a fill only the background colour shows
        BannerPosition position = BannerPosition::BottomCenter;
        engine::Color background = engine::Color::White();
        engine::Ref<AdBannerView> view;
    };
    struct ShowHooks {
        std::function<void()> displayed, reward, clicked, hidden;
    };

    void Post(std::function<void()> call);
    // True (with one log line a run) while the mediation side is not started.
    bool RefusesBeforeStart();
    // Draws the outcome of a load after the unit's delay; `answer(true)` on a fill.
    void Answer(const std::string& adUnitId, std::function<void(bool filled)> answer);
    static bool SlotReady(const std::map<std::string, Slot>& slots, const std::string& adUnitId);
    void LoadSlot(std::map<std::string, Slot>& slots, const std::string& adUnitId,
                  engine::Notice& loaded, engine::Event<int>& failed);
    // Builds the banner's view if it has none (it may have gone with its canvas) and brings it
    // up to date; null while there is no canvas.
    AdBannerView* SyncBannerView(BannerState& banner);
    AdBannerView* BuildBannerView(engine::Node& parent);
    // Null when the view cannot open.
    AdView* OpenView(HouseAdKind kind, const std::string& adUnitId, ShowHooks hooks);

    engine::World& world_;
    std::shared_ptr<bool> alive_;
    HouseAdUnit defaultUnit_;
    std::map<std::string, HouseAdUnit> units_;
    std::map<std::string, Slot> interstitials_;
    std::map<std::string, Slot> rewarded_;
    std::map<std::string, BannerState> banners_;
    std::map<std::string, int> appOpenRequests_;
    std::string sdkKey_;
    bool initialized_ = false;
    bool refusalLogged_ = false;
    bool autoClose_ = true;
    AdView* showing_ = nullptr;
    ShowHooks showingHooks_;
};

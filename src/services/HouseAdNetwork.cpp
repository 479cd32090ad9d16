/*
 * Simulates ad loads and puts up built-in adverts for interstitial, rewarded, app-open and banner
 * units. A load is drawn against its unit's fill rate in Answer, and the result is posted to the
 * main thread queue. A full-screen show goes through OpenView, which runs an AdView and turns its
 * hooks into posted notices; a show is refused while another such ad is up. Posted and delayed
 * calls share the alive_ flag, because they can come due after the network is gone. Interstitial
 * and rewarded loads need InitializeSdk first.
 */
#include "services/HouseAdNetwork.h"

#include "common/OverlayLayer.h"
#include "engine/core/Log.h"
#include "engine/render/Canvas.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "services/AdBannerView.h"
#include "services/AdView.h"
#include "services/MainThreadQueue.h"

std::string AdErrorCodeName(int code) {
    switch (code) {
        case AdErrorCode::NoFill:
            return "NoFill";
        case AdErrorCode::AdLoadFailed:
            return "AdLoadFailed";
        case AdErrorCode::NoNetwork:
            return "NoNetwork";
        default:
            // An unlisted code keeps its number for the log: 500 gives "Unspecified(500)".
            return "Unspecified(" + std::to_string(code) + ")";
    }
}

namespace {
// App-open errors carry text instead of a code. AdLoadFailed has no case here, so it takes the
// general wording with its name in brackets.
std::string FailureMessage(int code) {
    switch (code) {
        case AdErrorCode::NoFill:
            return "No fill";
        case AdErrorCode::NoNetwork:
            return "No network connection";
        default:
            return "The ad failed to load (" + AdErrorCodeName(code) + ")";
    }
}

// Ads sit in the layer over every screen of this world; null without one.
engine::Node* AdLayer(const engine::World& world) {
    const OverlayLayer* overlay = world.FindService<OverlayLayer>();
    return overlay ? overlay->Get() : nullptr;
}

// Screens opened later in the same layer come later in tree order; a sorting canvas keeps an
// ad above them whatever the order.
void DrawAboveScreens(engine::Node& node, int sortingOrder) {
    auto* canvas = node.GetComponent<engine::Canvas>();
    if (!canvas) canvas = node.AddComponent<engine::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = sortingOrder;
}
}  // namespace

// One app-open advert handed to the game; it can be shown once.
class HouseAdNetwork::HouseAppOpenAd : public AppOpenAd {
  public:
    HouseAppOpenAd(HouseAdNetwork& network, std::string adUnitId)
        : network_(network), alive_(network.alive_), adUnitId_(std::move(adUnitId)) {}

    void Show() override {
        // The game may hold this ad longer than the network lives, so the flag is read before
        // network_ is touched.
        if (!*alive_) return;
        if (shown_ || network_.IsShowingFullScreen()) {
            network_.Post([this, keep = Keep()] {
                OnAdFullScreenContentFailed.Raise(
                    AdError{shown_ ? "The ad was already shown" : "Another ad is on screen"});
            });
            return;
        }
        // Set before the view opens, so an ad whose view fails to open is used up too, and a
        // second Show reports that it was already shown.
        shown_ = true;
        ShowHooks hooks;
        // The network holds these hooks while the view is up, and with them a reference to this
        // ad. The ad itself does not store them, so no ownership cycle arises.
        hooks.displayed = [this, keep = Keep()] {
            OnAdFullScreenContentOpened.Raise();
            OnAdImpressionRecorded.Raise();
            OnAdPaid.Raise("USD", 0);
        };
        hooks.hidden = [this, keep = Keep()] { OnAdFullScreenContentClosed.Raise(); };
        if (!network_.OpenView(HouseAdKind::AppOpen, adUnitId_, std::move(hooks)))
            network_.Post([this, keep = Keep()] {
                OnAdFullScreenContentFailed.Raise(AdError{"The ad view cannot open"});
            });
    }
    // Must run right after the ad is made and before Show; otherwise Keep returns null and nothing
    // holds the ad for its notices.
    void SetSelf(std::weak_ptr<HouseAppOpenAd> self) { self_ = std::move(self); }

  private:
    // Keeps the ad alive until its queued notices have run, even if the game drops it.
    std::shared_ptr<HouseAppOpenAd> Keep() const { return self_.lock(); }

    HouseAdNetwork& network_;
    std::shared_ptr<bool> alive_;
    std::string adUnitId_;
    // Weak, because an ad that owned itself would never be freed.
    std::weak_ptr<HouseAppOpenAd> self_;
    bool shown_ = false;
};

HouseAdNetwork::HouseAdNetwork(engine::World& world)
    : world_(world), alive_(std::make_shared<bool>(true)) {}

// Calls still waiting in the queue or in a world delay own the flag jointly, so they can read it
// after the network is gone and do nothing.
HouseAdNetwork::~HouseAdNetwork() {
    *alive_ = false;
}

// Replaces the settings for that id. A load already under way keeps the fill rate, delay and
// failure code it read when it was requested, while the ad's duration is read only when its view
// opens.
void HouseAdNetwork::SetUnit(HouseAdUnit unit) {
    const std::string id = unit.adUnitId;
    units_[id] = std::move(unit);
}

// An id without settings of its own gets the default unit, so it can still be loaded.
const HouseAdUnit& HouseAdNetwork::Unit(const std::string& adUnitId) const {
    auto it = units_.find(adUnitId);
    return it != units_.end() ? it->second : defaultUnit_;
}

bool HouseAdNetwork::IsBannerVisible(const std::string& adUnitId) const {
    auto it = banners_.find(adUnitId);
    return it != banners_.end() && it->second.visible;
}

AdBannerView* HouseAdNetwork::BannerView(const std::string& adUnitId) const {
    auto it = banners_.find(adUnitId);
    return it != banners_.end() ? it->second.view.Get() : nullptr;
}

// Counts calls, including those that started nothing because the slot was loading or full. Loads
// refused before the start and banner loads are not in the sum.
int HouseAdNetwork::LoadRequests(const std::string& adUnitId) const {
    int total = 0;
    for (const auto* slots : {&interstitials_, &rewarded_})
        if (auto it = slots->find(adUnitId); it != slots->end()) total += it->second.requests;
    if (auto it = appOpenRequests_.find(adUnitId); it != appOpenRequests_.end())
        total += it->second;
    return total;
}

void HouseAdNetwork::Post(std::function<void()> call) {
    world_.Service<MainThreadQueue>().Post([alive = alive_, call = std::move(call)] {
        if (*alive) call();
    });
}

void HouseAdNetwork::Answer(const std::string& adUnitId, std::function<void(bool)> answer) {
    const HouseAdUnit& unit = Unit(adUnitId);
    // Copied out of the unit, because its settings may be replaced during the delay.
    const float fill = unit.fillRate;
    const double delay = unit.loadDelay > 0 ? unit.loadDelay : 0;
    auto draw = [this, alive = alive_, fill, answer = std::move(answer)] {
        if (!*alive) return;
        // With a fill rate of 0.3, a random value of 0.25 fills and 0.3 does not. Rates of 1 and
        // above or 0 and below are settled without drawing a random number.
        const bool filled = fill >= 1 || (fill > 0 && world_.GetRandom().Value() < fill);
        // The result goes through the queue even when there is no delay, so both cases reach the
        // caller by the same path.
        Post([answer, filled] { answer(filled); });
    };
    if (delay > 0)
        world_.Delay(delay, std::move(draw));
    else
        draw();
}

void HouseAdNetwork::InitializeSdk() {
    if (initialized_) return;
    // Set before the notice is posted, so loads are accepted from here on; a repeated call neither
    // starts again nor raises the notice twice.
    initialized_ = true;
    Post([this] { SdkInitialized.Raise(); });
}

void HouseAdNetwork::Initialize(std::function<void()> onReady) {
    if (onReady) Post(std::move(onReady));
}

// Takes a slot from Empty to Loading and then to Ready or back to Empty; showing the ad empties a
// Ready slot. The map and the notices are captured by reference, which holds because they are this
// network's members and Answer drops its work once the network is gone.
void HouseAdNetwork::LoadSlot(std::map<std::string, Slot>& slots, const std::string& adUnitId,
                              engine::Notice& loaded, engine::Event<int>& failed) {
    Slot& slot = slots[adUnitId];
    ++slot.requests;
    // A load while one is under way or an ad is waiting adds nothing, as with real networks.
    if (slot.state != SlotState::Empty) return;
    slot.state = SlotState::Loading;
    const int code = Unit(adUnitId).failureCode;
    Answer(adUnitId, [&slots, &loaded, &failed, adUnitId, code](bool filled) {
        Slot& s = slots[adUnitId];
        // The state changes before the notice is raised, so a failure handler that loads again
        // finds the slot Empty and its retry is not ignored.
        s.state = filled ? SlotState::Ready : SlotState::Empty;
        if (filled)
            loaded.Raise();
        else
            failed.Raise(code);
    });
}

bool HouseAdNetwork::SlotReady(const std::map<std::string, Slot>& slots,
                               const std::string& adUnitId) {
    auto it = slots.find(adUnitId);
    return it != slots.end() && it->second.state == SlotState::Ready;
}

// A refused load raises no failure notice and leaves its slot untouched, so the caller gets no
// answer to it. The warning is logged only for the first refusal.
bool HouseAdNetwork::RefusesBeforeStart() {
    if (initialized_) return false;
    if (!refusalLogged_) {
        engine::Log::Warning("The ad network is not started: it loads no ads");
        refusalLogged_ = true;
    }
    return true;
}

bool HouseAdNetwork::IsInterstitialReady(const std::string& adUnitId) {
    return initialized_ && SlotReady(interstitials_, adUnitId);
}

void HouseAdNetwork::LoadInterstitial(const std::string& adUnitId) {
    if (RefusesBeforeStart()) return;
    LoadSlot(interstitials_, adUnitId, Interstitial.Loaded, Interstitial.LoadFailed);
}

void HouseAdNetwork::ShowInterstitial(const std::string& adUnitId) {
    if (!IsInterstitialReady(adUnitId) || IsShowingFullScreen()) {
        // The reason is captured at the moment of refusal, since the other ad may have closed by
        // the time the notice runs.
        Post([this, busy = IsShowingFullScreen()] {
            Interstitial.DisplayFailed.Raise(busy ? "Another ad is on screen"
                                                  : "No interstitial is loaded");
        });
        return;
    }
    // Emptied before the view opens, so this ad cannot be shown twice and a load requested while
    // it is up starts a new one. If the view cannot open, the ad is spent all the same.
    interstitials_[adUnitId].state = SlotState::Empty;
    ShowHooks hooks;
    hooks.displayed = [this] { Interstitial.Displayed.Raise(); };
    hooks.clicked = [this] { Interstitial.Clicked.Raise(); };
    hooks.hidden = [this] { Interstitial.Hidden.Raise(); };
    if (!OpenView(HouseAdKind::Interstitial, adUnitId, std::move(hooks)))
        Post([this] { Interstitial.DisplayFailed.Raise("The ad view cannot open"); });
}

bool HouseAdNetwork::IsRewardedAdReady(const std::string& adUnitId) {
    return initialized_ && SlotReady(rewarded_, adUnitId);
}

void HouseAdNetwork::LoadRewardedAd(const std::string& adUnitId) {
    if (RefusesBeforeStart()) return;
    LoadSlot(rewarded_, adUnitId, Rewarded.Loaded, Rewarded.LoadFailed);
}

void HouseAdNetwork::ShowRewardedAd(const std::string& adUnitId) {
    if (!IsRewardedAdReady(adUnitId) || IsShowingFullScreen()) {
        Post([this] { Rewarded.DisplayFailed.Raise(AdErrorCode::AdLoadFailed); });
        return;
    }
    rewarded_[adUnitId].state = SlotState::Empty;
    ShowHooks hooks;
    hooks.displayed = [this] { Rewarded.Displayed.Raise(); };
    // Posted when the countdown ends, ahead of the hidden notice that closing posts. The rewarded
    // handlers in AdManager depend on this order to answer true rather than false.
    hooks.reward = [this] { Rewarded.RewardReceived.Raise(); };
    hooks.clicked = [this] { Rewarded.Clicked.Raise(); };
    hooks.hidden = [this] { Rewarded.Hidden.Raise(); };
    if (!OpenView(HouseAdKind::Rewarded, adUnitId, std::move(hooks)))
        Post([this] { Rewarded.DisplayFailed.Raise(AdErrorCode::AdLoadFailed); });
}

void HouseAdNetwork::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    BannerState& banner = banners_[adUnitId];
    // The flag decides, not the presence of an entry, because setting a background colour first
    // already makes one.
    if (banner.created) return;
    banner.created = true;
    banner.position = position;
    // The view is placed before the load is answered, so the banner exists without its advert; a
    // failed load leaves it so, and no retry starts here.
    SyncBannerView(banner);
    const int code = Unit(adUnitId).failureCode;
    Answer(adUnitId, [this, adUnitId, code](bool filled) {
        BannerState& loaded = banners_[adUnitId];
        loaded.filled = filled;
        SyncBannerView(loaded);
        if (filled)
            Banner.Loaded.Raise();
        else
            Banner.LoadFailed.Raise(code);
    });
}

void HouseAdNetwork::SetBannerBackgroundColor(const std::string& adUnitId, engine::Color color) {
    BannerState& banner = banners_[adUnitId];
    // A colour given before CreateBanner is only stored, as SyncBannerView does nothing until
    // then; creation applies it.
    banner.background = color;
    SyncBannerView(banner);
}

void HouseAdNetwork::ShowBanner(const std::string& adUnitId) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end() || !it->second.created) return;
    // Recorded even when there is no layer to draw in, so a later sync that finds one shows the
    // banner.
    it->second.visible = true;
    if (!SyncBannerView(it->second))
        engine::Log::Warning("The banner cannot show: there is no canvas to put it on");
}

void HouseAdNetwork::HideBanner(const std::string& adUnitId) {
    auto it = banners_.find(adUnitId);
    if (it == banners_.end()) return;
    it->second.visible = false;
    SyncBannerView(it->second);
}

// Writes the whole stored state to the view each time. BannerState is the source, so a view lost
// with its layer is rebuilt with the same place, colour, advert and visibility on the next sync.
AdBannerView* HouseAdNetwork::SyncBannerView(BannerState& banner) {
    if (!banner.created) return nullptr;
    AdBannerView* view = banner.view.Get();
    // A node on its way out can still be reached through the handle, so it is treated as gone.
    if (!view || view->GetNode().IsDestroying()) {
        engine::Node* layer = AdLayer(world_);
        if (!layer) return nullptr;
        view = BuildBannerView(*layer);
        banner.view = view;
    }
    view->Place(banner.position);
    view->SetBackground(banner.background);
    view->ShowAdvert(banner.filled);
    view->SetVisible(banner.visible);
    return view;
}

AdBannerView* HouseAdNetwork::BuildBannerView(engine::Node& parent) {
    std::unique_ptr<engine::Node> built;
    if (auto banner = world_.GetResources().LoadTemplate(kBannerTemplate))
        built = banner->Build(world_);
    if (!built) {
        // Without its advert the banner is a plain strip in its colour; it keeps its place.
        built = world_.CreateDetached("AdBanner");
        built->AddComponent<engine::Image>()->raycastTarget = true;
    }
    AdBannerView* view = built->GetComponent<AdBannerView>();
    if (!view) {
        view = built->AddComponent<AdBannerView>();
        // Only a view added here is given the node's image as background; one that came with the
        // template is left as built.
        view->background = built->GetComponent<engine::Image>();
    }
    DrawAboveScreens(*built, kBannerSortingOrder);
    // Built hidden, so that no frame shows it before the game asks.
    built->SetActive(false);
    view->clicked += [this, alive = alive_] {
        // The banner belongs to the layer and can outlive the network, so the flag is checked
        // before Post, which is itself a call on the network.
        if (*alive) Post([this] { Banner.Clicked.Raise(); });
    };
    // Ownership passes to the layer here; the plain view pointer taken earlier stays valid because
    // the node itself does not move.
    parent.AddChild(std::move(built));
    return view;
}

void HouseAdNetwork::Load(const std::string& adUnitId, ScreenOrientation, const AdRequest&,
                          LoadCallback done) {
    // App-open loads have no slot: each call draws its own answer, so two loads can give two
    // separate ads.
    ++appOpenRequests_[adUnitId];
    const int code = Unit(adUnitId).failureCode;
    Answer(adUnitId, [this, adUnitId, code, done = std::move(done)](bool filled) {
        if (!done) return;
        if (!filled) {
            done(nullptr, AdError{FailureMessage(code)});
            return;
        }
        auto ad = std::make_shared<HouseAppOpenAd>(*this, adUnitId);
        ad->SetSelf(ad);
        done(ad, std::nullopt);
    });
}

// Returns null when the view is not active; the caller then posts the failure of its own ad kind.
AdView* HouseAdNetwork::OpenView(HouseAdKind kind, const std::string& adUnitId, ShowHooks hooks) {
    engine::Node* parent = AdLayer(world_);
    engine::Node* node = nullptr;
    if (auto view = world_.GetResources().LoadTemplate(kViewTemplate))
        node = view->Instantiate(world_, parent);
    if (!node) {
        // Without its picture the ad still runs its course, so the game's flow goes on.
        node = world_.CreateNode("AdView", parent);
    }
    node->SetAsLastSibling();
    DrawAboveScreens(*node, kFullScreenSortingOrder);
    AdView* view = node->GetComponent<AdView>();
    if (!view) view = node->AddComponent<AdView>();
    if (!view->IsActiveAndEnabled()) {
        // Gives up before showing_ and its hooks are set, so a failed open does not block the next
        // show.
        node->Destroy();
        return nullptr;
    }
    showing_ = view;
    showingHooks_ = std::move(hooks);
    AdView::Hooks viewHooks;
    viewHooks.countdownEnded = [this] {
        // Only rewarded ads set this hook, so for the other kinds the end of the countdown posts
        // nothing.
        if (showingHooks_.reward) Post(showingHooks_.reward);
    };
    viewHooks.clicked = [this] {
        if (showingHooks_.clicked) Post(showingHooks_.clicked);
    };
    viewHooks.closed = [this, view] { ViewClosed(*view); };
    view->Begin(kind, Unit(adUnitId).adDuration, autoClose_, std::move(viewHooks));
    // Begin runs no hooks itself, so this notice is posted ahead of any reward or hidden notice,
    // even for an ad of zero duration.
    if (showingHooks_.displayed) Post(showingHooks_.displayed);
    return view;
}

void HouseAdNetwork::ViewClosed(AdView& view) {
    if (showing_ != &view) return;
    // Cleared before the hidden notice is posted, so a handler of that notice can show another ad
    // straight away.
    showing_ = nullptr;
    auto hidden = std::move(showingHooks_.hidden);
    // Drops the remaining hooks, and with them their hold on an app-open ad; the hidden hook moved
    // out above keeps it alive until its notice has run.
    showingHooks_ = {};
    if (hidden) Post(std::move(hidden));
}

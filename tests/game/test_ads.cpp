// Advertisement loading with bounded retries, the rewarded continue and the native ad panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ads/AdsManeger.h"
#include "game/trace.h"
#include "game/ui/UIManeger.h"
#include "platform/ads.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/ui.h"

using namespace platform;

namespace {

using Names = std::vector<std::string>;

using gametest::Trace;

// Runs the advertisement manager in a real engine against a simulated network and records the
// requests, shows and animator triggers in one trace. The fixture builds the menu, the native
// panel and the manager. A test then switches kinds on and runs frames, in which requests leave
// and answers arrive. For the rewarded continue it goes through the loss menu, ends the shown ad
// by a reward, a close or a failed show, and checks flags, counts and menu state. Kinds meant to
// load at creation have to be enabled before the first frame, and the reachability the host
// reports can be changed between frames.
class Host : public AppHost {
  public:
    Reachability reach = Reachability::ViaCarrierData;
    bool openUrl(std::string_view) override { return true; }
    Reachability reachability() const override { return reach; }
};

constexpr const char* kInter = "inter-unit";
constexpr const char* kReward = "reward-unit";
constexpr const char* kNative = "native-unit";
// Compared as a whole string with the recorded trigger, so spacing and capitals have to match the
// menu's own text.
constexpr const char* kTranslate =
    "Translate from loss menu(with Continue btn) to Loss menu(without Continue btn)";

class AdsManegerTest : public ::testing::Test {
  protected:
    Trace trace;
    Host host;
    SimulatedAdNetwork network;
    // Built from services(), which hands out the addresses of the trace, host and network. Those
    // three are declared above it so that they exist first and are destroyed after the engine.
    Engine engine{services()};
    EngineServices services() {
        EngineServices s;
        s.app = &host;
        s.ads = &network;
        s.recorder = &trace;
        return s;
    }
    // Borrowed pointers into the engine's scene, filled by SetUp; the fixture deletes none of
    // them.
    AdsManeger* ads = nullptr;
    UIManeger* ui = nullptr;
    RawImage *icon = nullptr, *choices = nullptr, *mainImage = nullptr;
    Text *headline = nullptr, *action = nullptr, *advertiser = nullptr;

    void SetUp() override {
        engine.log().setSink([](LogLevel, std::string_view) {});
        network.setRecorder(&trace);
        Scene& s = engine.scene();
        auto& canvas = s.createObject("UI");
        canvas.addComponent<Animator>();
        ui = &canvas.addComponent<UIManeger>();
        ui->_totalTimeForTimer = 5;
        auto& panel = s.createObject("Native panel", &canvas);
        // Makes a named child of the panel. The six widgets get separate objects because the
        // native test checks which object was registered for which part of the ad.
        auto el = [&](const char* name) -> GameObject& { return s.createObject(name, &panel); };
        icon = &el("Icon").addComponent<RawImage>();
        choices = &el("AdChoices").addComponent<RawImage>();
        mainImage = &el("Image").addComponent<RawImage>();
        headline = &el("Headline").addComponent<Text>();
        action = &el("Call to action").addComponent<Text>();
        advertiser = &el("Advertiser").addComponent<Text>();

        ads = &s.createObject("Ads").addComponent<AdsManeger>();
        ads->_interstitialId = kInter;
        ads->_rewardId = kReward;
        ads->_nativeId = kNative;
        ads->_adIcon = icon;
        ads->_adChoicesIcon = choices;
        ads->_adMainImage = mainImage;
        ads->_adHeadline = headline;
        ads->_adCallToAction = action;
        ads->_adAdvertiser = advertiser;
        // The value the running count is refilled to; the tests expect that count to read 2 after
        // creation with a network and after a reset.
        ads->_numberOfCanShowRewardAdAfterEveryLoss = 2;
    }
    // A kind that is not switched on sends nothing at creation, so a test that counts one unit's
    // requests enables just that kind instead of calling this.
    void enableAll() { ads->enableInterstitial = ads->enableRewardAd = ads->enableNativeAd = true; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0f / 60);
    }
    // Counts from the last clearing of the trace, with first requests, retries and reloads added
    // together.
    int requests(const char* unit) const { return trace.count(TraceEvent::Kind::AdRequest, unit); }
    // The loss menu with the offer, then the continue button.
    void pressContinue() {
        ui->ShowLossMenuWithContinue(5, 9);
        // Throws away the triggers of opening the menu, so that a later takeTriggers() lists just
        // what the press and the end of the ad caused.
        trace.takeTriggers();
        ASSERT_TRUE(ui->gameObject().sendMessage("ContinueBtnClick"));
    }
};

}  // namespace

// The first frame sends the requests and the second brings the fills, which is why the loaded
// flags are checked after the second. A flag that is already true does not hold its request back.
TEST_F(AdsManegerTest, RequestsLeaveAtCreationInterstitialFirstAndSetTheFlags) {
    enableAll();
    ads->isRewardAdLoaded = ads->isNativeLoaded = true;  // whatever the scene holds
    frames(1);
    EXPECT_EQ(trace.all(TraceEvent::Kind::AdRequest), (Names{kInter, kReward, kNative}));
    EXPECT_EQ(ads->numberOfCanShowRewardAdAfterEveryLoss, 2);
    frames(1);
    EXPECT_TRUE(ads->isInterstitialAdsLoaded);
    EXPECT_TRUE(ads->isRewardAdLoaded);
    EXPECT_TRUE(ads->isNativeLoaded);

    ads->numberOfCanShowRewardAdAfterEveryLoss = 0;  // both offers used by losses
    ads->ResetNumberOfCanShowRewardVideoAfterEveryLoss();
    EXPECT_EQ(ads->numberOfCanShowRewardAdAfterEveryLoss, 2);
}

TEST_F(AdsManegerTest, NothingIsRequestedWithoutANetworkOrForDisabledKinds) {
    host.reach = Reachability::NotReachable;
    enableAll();
    // Set by hand so that the false below proves the manager cleared it, not that it merely
    // started out false.
    ads->isInterstitialAdsLoaded = true;
    frames(3);
    EXPECT_TRUE(trace.all(TraceEvent::Kind::AdRequest).empty());
    EXPECT_FALSE(ads->isInterstitialAdsLoaded);
    EXPECT_EQ(ads->numberOfCanShowRewardAdAfterEveryLoss, 0);  // not refilled offline
}

TEST_F(AdsManegerTest, DisabledKindsAreNeverRequested) {
    ads->enableRewardAd = true;
    frames(3);
    EXPECT_EQ(trace.all(TraceEvent::Kind::AdRequest), Names{kReward});
}

// A budget counts retries, not requests: 0 gives one request per unit, 2 gives the first plus two
// retries, three in all. The eight frames leave room for more, so an exact count also shows that
// the retrying ends.
TEST_F(AdsManegerTest, FailedLoadsRetryAtOnceWithinTheCycleBudget) {
    for (int budget : {0, 2}) {
        SCOPED_TRACE(budget);
        trace.events.clear();
        network.setFill(false);
        ads->_allowOfRequestAds = budget;
        if (budget == 0) {
            enableAll();
            frames(1);
        } else {
            // Creation happens once, in the pass with budget 0, so the second pass has to start
            // its cycle by calling the request methods directly.
            ads->RequestInterstitialAd();
            ads->RequestRewardAd();
            ads->RequestNativeAd();
        }
        frames(8);
        for (const char* unit : {kInter, kReward, kNative}) EXPECT_EQ(requests(unit), budget + 1);
        EXPECT_FALSE(ads->isInterstitialAdsLoaded);
        EXPECT_FALSE(ads->isRewardAdLoaded);
        EXPECT_FALSE(ads->isNativeLoaded);
    }
    // A new cycle with a network that fills.
    network.setFill(true);
    // The failed cycle's used-up budget does not block a direct request.
    ads->RequestRewardAd();
    frames(2);
    EXPECT_TRUE(ads->isRewardAdLoaded);
}

// With a budget of 1, the failed first request and its retry make two requests and leave 0. The
// reload after the close is the third, and because it does not refill the budget its failure
// brings no fourth.
TEST_F(AdsManegerTest, ReloadAfterACloseDrawsOnWhatTheCycleHasLeft) {
    ads->enableRewardAd = true;
    ads->_allowOfRequestAds = 1;
    network.setLatencyFrames(2);
    network.setFill(false);
    frames(1);  // the first request fails on the next pump ...
    // An answer is settled when its request leaves: the one already under way still fails although
    // the network fills from here on.
    network.setFill(true);
    frames(6);  // ... and its one retry fills
    ASSERT_TRUE(ads->isRewardAdLoaded);
    EXPECT_EQ(requests(kReward), 2);
    EXPECT_EQ(ads->_allowOfRequestReward2, 0);

    pressContinue();
    network.setFill(false);
    ASSERT_TRUE(network.closeShown());
    frames(8);
    EXPECT_EQ(requests(kReward), 3);  // the reload after the close, not retried
    EXPECT_FALSE(ads->isRewardAdLoaded);
}

TEST_F(AdsManegerTest, InterstitialReloadsAfterItClosesOnlyWithANetwork) {
    ads->enableInterstitial = true;
    frames(2);
    ASSERT_TRUE(ads->isInterstitialAdsLoaded);
    ads->ShowInterstitalAd();
    EXPECT_TRUE(ads->isInterstitialAdsLoaded);  // falls only when it closes
    host.reach = Reachability::NotReachable;
    network.closeShown();
    frames(3);
    EXPECT_FALSE(ads->isInterstitialAdsLoaded);
    EXPECT_EQ(requests(kInter), 1);

    // The other kind of connection counts as a network too; the host starts on carrier data.
    host.reach = Reachability::ViaLocalAreaNetwork;
    ads->RequestInterstitialAd();
    frames(2);
    ads->ShowInterstitalAd();
    network.closeShown();
    frames(2);
    // One at creation, one asked for directly and one reload after the second close; the close
    // made offline added none.
    EXPECT_EQ(requests(kInter), 3);
    EXPECT_TRUE(ads->isInterstitialAdsLoaded);
}

// ---- the rewarded continue ----

TEST_F(AdsManegerTest, EarnedRewardContinuesTheRunAndReloads) {
    ads->enableRewardAd = true;
    frames(2);
    pressContinue();
    EXPECT_EQ(trace.count(TraceEvent::Kind::AdShow, kReward), 1);
    // The offer's countdown stands still while the ad is up, so it cannot run out behind it.
    EXPECT_FALSE(ui->_canStartTimerOfContinueWithAds);
    ASSERT_TRUE(network.earnReward());  // the reward, then the close
    frames(1);
    EXPECT_EQ(trace.takeTriggers(), (Names{"Loss meno (hide)", "Header (show)"}));
    EXPECT_FALSE(ui->_isLossMenuShowed);
    // Used up by the continue, so an old reward cannot count for the next ad.
    EXPECT_FALSE(ads->_isRewardReceived);
    // The close cleared the flag and sent the reload, whose fill arrives a frame later.
    EXPECT_FALSE(ads->isRewardAdLoaded);
    EXPECT_EQ(requests(kReward), 2);
    frames(1);
    EXPECT_TRUE(ads->isRewardAdLoaded);
}

TEST_F(AdsManegerTest, ClosedWithoutRewardDropsTheOffer) {
    ads->enableRewardAd = true;
    frames(2);
    pressContinue();
    ASSERT_TRUE(network.closeShown());
    frames(1);
    // The single trigger takes the menu to its form without the continue button; the run is not
    // resumed, yet a new ad is still requested.
    EXPECT_EQ(trace.takeTriggers(), Names{kTranslate});
    EXPECT_TRUE(ui->_isLossMenuShowed);
    EXPECT_EQ(requests(kReward), 2);
}

TEST_F(AdsManegerTest, FailedShowKeepsTheOfferWithItsCountdownGoingOnAndANewAd) {
    ads->enableRewardAd = true;
    frames(2);
    // Has to be set before the press, because the press itself asks for the show.
    network.setShowFails(true);
    pressContinue();
    frames(3);
    EXPECT_EQ(trace.takeTriggers(), Names{});
    EXPECT_TRUE(ui->_isLossMenuShowed);
    EXPECT_TRUE(ui->_isContinueOffered);
    // Left stopped, it would never turn the menu to its restart form.
    EXPECT_TRUE(ui->_canStartTimerOfContinueWithAds);
    // The failed show used the ad up: another is loaded in its place.
    EXPECT_EQ(requests(kReward), 2);
    EXPECT_TRUE(ads->isRewardAdLoaded);
    // Continue again shows it.
    ASSERT_TRUE(ui->gameObject().sendMessage("ContinueBtnClick"));
    // The failed attempt is counted as well, so 2 means two shows asked for, not two ads seen.
    EXPECT_EQ(trace.count(TraceEvent::Kind::AdShow, kReward), 2);
}

// ---- the native panel ----

TEST_F(AdsManegerTest, NativeAdFillsAndRegistersThePanel) {
    ads->enableNativeAd = true;
    frames(2);
    ASSERT_TRUE(ads->isNativeLoaded);
    // The plain ad type gives the texts; the simulated one also tells which scene objects were
    // registered with it.
    auto* ad = dynamic_cast<SimulatedNativeAd*>(ads->_nativeAd.get());
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(icon->texture, ad->iconTexture());
    EXPECT_EQ(choices->texture, ad->adChoicesLogoTexture());
    EXPECT_EQ(mainImage->texture, ad->imageTextures().front());
    EXPECT_TRUE(mainImage->gameObject().activeSelf());
    EXPECT_EQ(headline->text(), ad->headlineText());
    EXPECT_EQ(action->text(), ad->callToActionText());
    EXPECT_EQ(advertiser->text(), ad->advertiserText());
    EXPECT_EQ(ad->iconObject(), &icon->gameObject());
    EXPECT_EQ(ad->adChoicesObject(), &choices->gameObject());
    EXPECT_EQ(ad->headlineObject(), &headline->gameObject());
    EXPECT_EQ(ad->advertiserObject(), &advertiser->gameObject());
    EXPECT_EQ(ad->callToActionObject(), &action->gameObject());
    EXPECT_EQ(ad->imageObjects(), std::vector<GameObject*>{&mainImage->gameObject()});
}

// An ad without images still counts as loaded. Just the main image's object is switched off, while
// the headline and icon are filled as usual.
TEST_F(AdsManegerTest, NativeAdWithoutImagesShowsThePanelWithoutAMainImage) {
    network.setNativeImageCount(0);
    ads->enableNativeAd = true;
    frames(2);
    ASSERT_TRUE(ads->isNativeLoaded);
    EXPECT_EQ(mainImage->texture, nullptr);
    EXPECT_FALSE(mainImage->gameObject().activeSelf());
    EXPECT_EQ(headline->text(), ads->_nativeAd->headlineText());
    EXPECT_NE(icon->texture, nullptr);
}

TEST_F(AdsManegerTest, ADestroyedManagerHearsNothingMore) {
    enableAll();
    // Keeps the answers under way past the first frame, so the manager is destroyed while requests
    // are still open.
    network.setLatencyFrames(3);
    frames(1);  // requests in flight
    ASSERT_GT(network.pendingEvents(), 0u);
    // The pointer in ads must not be used after this, so the checks go through the static instance
    // and the network's queue.
    engine.scene().destroy(ads->gameObject());
    frames(3);
    EXPECT_EQ(AdsManeger::instance, nullptr);
    EXPECT_EQ(network.pendingEvents(), 0u);
}

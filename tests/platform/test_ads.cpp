// The simulated ad network: events only between frames, fill, shows, rewards, odd orders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"

using namespace platform;

namespace {

// Checks the simulated ad network from the side of a game that creates, loads and shows ads. Calls
// such as show() and closeShown() change the state at once, while handlers run only inside
// pumpEvents(). watch() turns the events of an ad into tagged lines in the journal, and take()
// returns those lines and empties it, so an expected list covers what arrived since the last take.
// The loaded helpers return an ad that is ready to show, with the journal already emptied.
class Ads : public ::testing::Test {
  protected:
    struct List : Recorder {
        std::vector<TraceEvent> events;
        void record(const TraceEvent& e) override { events.push_back(e); }
    } recorder;
    // Holds the address of recorder, so it is declared after it and destroyed before it.
    SimulatedAdNetwork net;
    std::vector<std::string> journal;

    void SetUp() override { net.setRecorder(&recorder); }

    std::vector<std::string> take() { return std::exchange(journal, {}); }

    // The handlers outlive this call, so they copy the tag instead of referring to it.
    template <class Ad>
    void watch(Ad& ad, const std::string& tag) {
        ad.onAdLoaded.subscribe([this, tag](auto&) { journal.push_back(tag + " loaded"); });
        ad.onAdFailedToLoad.subscribe(
            [this, tag](auto&, const AdError&) { journal.push_back(tag + " failed to load"); });
        ad.onAdClosed.subscribe([this, tag](auto&) { journal.push_back(tag + " closed"); });
        ad.onAdFailedToShow.subscribe(
            [this, tag](auto&, const AdError&) { journal.push_back(tag + " failed to show"); });
        // Only a rewarded ad has this event. A plain if would not compile for the interstitial.
        if constexpr (std::is_same_v<Ad, RewardedAd>)
            ad.onUserEarnedReward.subscribe([this, tag](auto&, const Reward& r) {
                journal.push_back(tag + " reward " + r.type);
            });
    }

    // With the latency left at its default a single pump brings the answer. The caller must hold
    // the returned pointer, since an ad without an owner gets no events.
    std::shared_ptr<RewardedAd> loadedRewarded(const std::string& unit = "rewarded-unit") {
        auto ad = net.createRewarded(unit);
        watch(*ad, "r");
        ad->load({});
        net.pumpEvents();
        take();
        return ad;
    }
    std::shared_ptr<InterstitialAd> loadedInterstitial(const std::string& unit = "inter-unit") {
        auto ad = net.createInterstitial(unit);
        watch(*ad, "i");
        ad->load({});
        net.pumpEvents();
        take();
        return ad;
    }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(Ads, EventsComeOnlyFromPumpAfterTheLatency) {
    net.setLatencyFrames(3);
    auto ad = net.createInterstitial("inter-unit");
    watch(*ad, "i");
    ad->load({});
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(ad->isLoaded());
    net.pumpEvents();
    net.pumpEvents();
    EXPECT_TRUE(take().empty());
    // The third pump matches the latency of 3. The close event further down waits three pumps in
    // the same way.
    net.pumpEvents();
    EXPECT_EQ(take(), Lines{"i loaded"});
    EXPECT_TRUE(ad->isLoaded());

    ad->show();
    EXPECT_TRUE(take().empty());
    ASSERT_TRUE(net.shownAd());
    EXPECT_EQ(net.shownAd()->format, AdFormat::Interstitial);
    EXPECT_EQ(net.shownAd()->unitId, "inter-unit");
    EXPECT_TRUE(net.closeShown());
    // The state changes with closeShown() itself, well before the handler hears of it.
    EXPECT_FALSE(ad->isLoaded());  // a closed ad is used up
    EXPECT_FALSE(net.shownAd());
    net.pumpEvents();
    net.pumpEvents();
    EXPECT_TRUE(take().empty());
    net.pumpEvents();
    EXPECT_EQ(take(), Lines{"i closed"});
}

TEST_F(Ads, NoFillGivesFailedToLoad) {
    net.setFill(false);
    auto inter = net.createInterstitial("inter-unit");
    auto loader = net.createNativeLoader("native-unit");
    watch(*inter, "i");
    // watch() subscribes to ad events such as closing and showing, so the loader gets its own
    // handler, which also records the message.
    loader->onAdFailedToLoad.subscribe(
        [this](AdLoader&, const AdError& e) { journal.push_back("n failed: " + e.message); });
    inter->load({});
    loader->load({});
    net.pumpEvents();
    EXPECT_EQ(take(), (Lines{"i failed to load", "n failed: no fill"}));
    EXPECT_FALSE(inter->isLoaded());

    net.setFill(true);  // a later load fills
    inter->load({});
    net.pumpEvents();
    EXPECT_EQ(take(), Lines{"i loaded"});
}

TEST_F(Ads, RewardComesBeforeCloseOrAfterItAndBothThroughPump) {
    net.setReward({"coins", 25});
    double amount = 0;
    auto ad = loadedRewarded();
    // A second subscriber beside the one from watch(), because the journal line holds the reward's
    // type but not its amount.
    ad->onUserEarnedReward.subscribe([&](RewardedAd&, const Reward& r) { amount = r.amount; });
    ad->show();
    ASSERT_TRUE(net.shownAd());
    EXPECT_EQ(net.shownAd()->format, AdFormat::Rewarded);
    // Earning the reward also takes the ad off the screen, so no closeShown() is needed, and both
    // events arrive in one pump.
    EXPECT_TRUE(net.earnReward());
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(net.shownAd());
    EXPECT_FALSE(ad->isLoaded());
    net.pumpEvents();
    EXPECT_EQ(take(), (Lines{"r reward coins", "r closed"}));
    EXPECT_EQ(amount, 25);

    // A network that reports the reward late.
    net.setRewardAfterClose(true);
    // A used ad can be loaded again through the same object, and its subscriptions still work.
    ad->load({});
    net.pumpEvents();
    take();
    ad->show();
    EXPECT_TRUE(net.earnReward());
    EXPECT_FALSE(net.shownAd());
    net.pumpEvents();
    EXPECT_EQ(take(), (Lines{"r closed", "r reward coins"}));
}

TEST_F(Ads, FailedShowIsReportedAndUsesTheAdUp) {
    auto ad = loadedRewarded();
    net.setShowFails(true);
    ad->show();
    EXPECT_FALSE(net.shownAd());
    // The ad is used up as soon as the show fails; only the report waits for the pump.
    EXPECT_FALSE(ad->isLoaded());
    net.pumpEvents();
    EXPECT_EQ(take(), Lines{"r failed to show"});
}

TEST_F(Ads, OddCommandOrdersAreIgnoredOrFailToShow) {
    EXPECT_FALSE(net.closeShown());  // nothing on screen
    EXPECT_FALSE(net.earnReward());

    auto fresh = net.createInterstitial("inter-unit");
    watch(*fresh, "fresh");
    fresh->show();  // never loaded
    net.pumpEvents();
    EXPECT_EQ(take(), Lines{"fresh failed to show"});

    auto inter = loadedInterstitial();
    auto rewarded = loadedRewarded();
    inter->show();
    inter->show();                   // a second show of the ad on screen changes nothing
    rewarded->show();                // one ad on screen at a time
    EXPECT_FALSE(net.earnReward());  // an interstitial pays nothing
    ASSERT_TRUE(net.shownAd());
    EXPECT_EQ(net.shownAd()->format, AdFormat::Interstitial);
    EXPECT_TRUE(rewarded->isLoaded());  // still usable later
    inter->load({});                    // cannot reload what is on screen
    net.pumpEvents();
    // Two lines, in the order of the calls that caused them. The repeated show() of the
    // interstitial leaves none.
    EXPECT_EQ(take(), (Lines{"r failed to show", "i failed to load"}));
    EXPECT_TRUE(net.shownAd());

    EXPECT_TRUE(net.closeShown());
    // The first close has emptied the screen, so the second is refused and only one closed event
    // follows.
    EXPECT_FALSE(net.closeShown());
    net.pumpEvents();
    EXPECT_EQ(take(), Lines{"i closed"});
}

TEST_F(Ads, ADroppedAdGetsNoEvents) {
    auto ad = net.createInterstitial("inter-unit");
    watch(*ad, "old");
    ad->load({});
    // The assignment releases the only reference to the first ad while its load is still pending,
    // so that answer must reach nobody.
    ad = net.createInterstitial("inter-unit");  // the game replaces it before the answer
    watch(*ad, "new");
    ad->load({});
    net.pumpEvents();
    EXPECT_EQ(take(), Lines{"new loaded"});

    ad->show();
    ad.reset();  // dropped while on screen
    // Dropping the owner takes the ad off the screen at once, and no closed event follows.
    EXPECT_FALSE(net.shownAd());
    EXPECT_FALSE(net.closeShown());
    net.pumpEvents();
    EXPECT_TRUE(take().empty());
}

TEST_F(Ads, AHandlerMayDropAndReplaceTheAdItIsCalledFor) {
    std::shared_ptr<RewardedAd> held = loadedRewarded();
    // Replacing held frees the last outside reference to the ad whose event is being delivered.
    // The network has to keep that ad alive until its remaining handlers have run, which the
    // second handler proves.
    held->onAdClosed.subscribe([&](RewardedAd& self) {
        EXPECT_EQ(self.unitId(), "rewarded-unit");
        held = net.createRewarded("rewarded-unit");  // the last reference to `self` goes
        held->load({});
    });
    held->onAdClosed.subscribe([&](RewardedAd&) { journal.push_back("second handler"); });
    held->show();
    net.closeShown();
    net.pumpEvents();
    EXPECT_EQ(take(), (Lines{"r closed", "second handler"}));
    net.pumpEvents();  // the new load answers on the next pump, not inside this one
    EXPECT_TRUE(held->isLoaded());
}

TEST_F(Ads, NativeAdCarriesItsAssets) {
    auto loader = net.createNativeLoader("native-unit");
    // Keeps both ads alive, so the textures compared at the end still exist.
    std::vector<std::shared_ptr<NativeAd>> got;
    loader->onNativeAdLoaded.subscribe(
        [&](AdLoader&, std::shared_ptr<NativeAd> ad) { got.push_back(std::move(ad)); });
    // Zero covers an ad without pictures, which must still carry its texts, icon and logo.
    for (int images : {0, 3}) {
        net.setNativeImageCount(images);
        loader->load({});
        net.pumpEvents();
        ASSERT_FALSE(got.empty());
        NativeAd& ad = *got.back();
        EXPECT_EQ(ad.headlineText(), "Test ad");
        EXPECT_EQ(ad.callToActionText(), "Install");
        EXPECT_EQ(ad.advertiserText(), "Ringshot test ads");
        ASSERT_NE(ad.iconTexture(), nullptr);
        ASSERT_NE(ad.adChoicesLogoTexture(), nullptr);
        const Texture& icon = *ad.iconTexture();
        // Four bytes per pixel, with no padding between rows.
        EXPECT_EQ(icon.rgba.size(), size_t(icon.width * icon.height * 4));
        auto imgs = ad.imageTextures();
        ASSERT_EQ(int(imgs.size()), images);
        for (const Texture* t : imgs) EXPECT_GT(t->width, 0);
    }
    ASSERT_EQ(got.size(), 2u);
    // Every load delivers a new ad with its own icon texture, even from the same loader.
    EXPECT_NE(got[0]->iconTexture()->id, got[1]->iconTexture()->id);
}

TEST_F(Ads, NativeAdKeepsTheObjectsRegisteredForItsAssets) {
    Engine engine;
    GameObject* fake = &engine.scene().createObject("asset");
    SimulatedNativeAd ad(2);
    EXPECT_TRUE(ad.registerIconImageGameObject(fake));
    EXPECT_TRUE(ad.registerHeadlineTextGameObject(fake));
    EXPECT_TRUE(ad.registerImageGameObjects({fake, fake}));
    EXPECT_FALSE(ad.registerCallToActionGameObject(nullptr));
    // One null among the objects is enough for the whole list to be refused.
    EXPECT_FALSE(ad.registerImageGameObjects({fake, nullptr}));
    EXPECT_EQ(ad.iconObject(), fake);
    EXPECT_EQ(ad.imageObjects().size(), 2u);
}

TEST_F(Ads, RequestsAndShowsAreRecorded) {
    auto inter = loadedInterstitial("i-unit");
    // The loader is a temporary that is gone after this statement. Its request still counts,
    // because it is recorded by load() and not when an answer comes.
    net.createNativeLoader("n-unit")->load({});
    inter->show();
    // The first event comes from the load inside loadedInterstitial(). Its loaded event is not
    // recorded, so the total is two requests and one show.
    ASSERT_EQ(recorder.events.size(), 3u);
    auto is = [](const TraceEvent& e, TraceEvent::Kind k, const char* name, const char* detail) {
        return e.kind == k && e.name == name && e.detail == detail;
    };
    EXPECT_TRUE(is(recorder.events[0], TraceEvent::Kind::AdRequest, "i-unit", "interstitial"));
    EXPECT_TRUE(is(recorder.events[1], TraceEvent::Kind::AdRequest, "n-unit", "native"));
    EXPECT_TRUE(is(recorder.events[2], TraceEvent::Kind::AdShow, "i-unit", "interstitial"));
}

TEST(AdsLifetime, AdsOutlivingTheirNetworkAreHarmless) {
    auto net = std::make_unique<SimulatedAdNetwork>();
    auto ad = net->createRewarded("unit");
    auto loader = net->createNativeLoader("unit");
    ad->load({});
    // The network goes while a load is still pending. The calls below must then do nothing, and
    // the ad stays unloaded because no answer can come.
    net.reset();
    ad->load({});
    ad->show();
    loader->load({});
    EXPECT_FALSE(ad->isLoaded());
}

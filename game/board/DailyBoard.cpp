/*
 * Posts a daily run with its replay to a server, and shows the day's top list, from which a run's
 * replay can be fetched. A post goes from PostBtnClick, by way of askName and giveName when no
 * name is kept, to post, which queues it; sendNext and answered then work the queue off one
 * request at a time, while update counts down to retries. The list goes from BoardBtnClick through
 * openPanel and watchRow to takeWatchRun, which hands the fetched replay over. http has to be set
 * before awake, or the player id, name and queue stay unloaded.
 */
#include "game/board/DailyBoard.h"

#include <nlohmann/json.hpp>
#include <random>

#include "game/daily/DailyRun.h"
#include "game/ui/UIManeger.h"
#include "platform/engine.h"
#include "platform/ui.h"

DailyBoard* DailyBoard::instance = nullptr;

namespace {

// The search resumes behind the inserted value, so a value that itself contains the key is not
// expanded again and the loop ends.
std::string replaced(std::string words, std::string_view key, const std::string& value) {
    for (size_t at = words.find(key); at != std::string::npos;
         at = words.find(key, at + value.size()))
        words.replace(at, key.size(), value);
    return words;
}

std::string newPlayerId() {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    // Four draws of 32 bits, eight hexadecimal digits each, give the 32 digits that awake checks
    // for.
    for (int i = 0; i < 4; ++i) {
        uint32_t v = device();
        for (int k = 0; k < 8; ++k, v >>= 4) id += kHex[v & 15];
    }
    return id;
}

// The euro sign, U+20AC, becomes E2 82 AC. Code points from 0x10000 up append nothing, so such a
// character is ignored when typed.
void appendUtf8(std::string& s, uint32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Prefers the server's own "error" text; a body without one, or one that is not JSON, gives the
// bare status, such as "HTTP 404".
std::string reasonOf(const platform::HttpResponse& res) {
    const nlohmann::json j = nlohmann::json::parse(res.body, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_string()) return j["error"];
    return "HTTP " + std::to_string(res.status);
}

}  // namespace

void DailyBoard::awake() {
    if (!instance) instance = this;
    platform::SettingsStore& settings = engine().settings();
    // hasKey goes into a run's replay: a playback shows the board's buttons where the run had them.
    shown_ = settings.hasKey(ADDRESS_KEY);
    // The paths given to url begin with a slash, so slashes at the end of the address are cut to
    // avoid doubling them.
    settings.getString(ADDRESS_KEY, address_);
    while (!address_.empty() && address_.back() == '/') address_.pop_back();
    if (_entry) _entry->setActive(false);
    if (_postBtn) _postBtn->setActive(false);
    if (_panel) _panel->setActive(false);
    if (_nameAsk) _nameAsk->setActive(false);
    if (!shown_ || !http) return;
    // The one tie between a device and its runs: made once, kept.
    if (!settings.getString(PLAYER_KEY, player_) || player_.size() != 32 ||
        player_.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        if (!player_.empty())
            engine().log().warning(std::string("settings: \"") + PLAYER_KEY +
                                   "\" is not 32 hexadecimal digits; a new id is made");
        player_ = newPlayerId();
        settings.setString(PLAYER_KEY, player_);
        settings.save();
    }
    settings.getString(NAME_KEY, name_);
    queue_.load(settings, engine().log());
}

void DailyBoard::start() {
    // Runs left over from an earlier session go out without the player doing anything.
    if (!queue_.empty()) sendNext();
}

void DailyBoard::onDestroy() {
    if (instance == this) instance = nullptr;
}

const platform::EventTable* DailyBoard::events() const {
    static const platform::EventTable table =
        platform::makeEvents<DailyBoard>({{"PostBtnClick", &DailyBoard::PostBtnClick},
                                          {"BoardBtnClick", &DailyBoard::BoardBtnClick}});
    return &table;
}

void DailyBoard::update() {
    if (!shown_) return;
    const UIManeger* ui = UIManeger::instance;
    const DailyRun* daily = DailyRun::instance;
    const bool entry =
        ui && ui->isStartMenuShowed && daily && daily->_entry && daily->_entry->activeSelf();
    if (_entry && entry != _entry->activeSelf()) _entry->setActive(entry);
    const bool loss = ui && ui->_isLossMenuShowed && daily && daily->active;
    // Acts only when the loss menu opens or closes. Forgetting posted_ lets the next loss be
    // posted, and an answer still on its way for the old run no longer changes the button's words.
    if (loss != lossShown_) {
        lossShown_ = loss;
        posted_.reset();
        if (_postBtn) _postBtn->setActive(loss);
        setPostText(_words.post);
    }
    // A negative retryIn_ means that no retry is pending. The countdown uses unscaled time, so a
    // changed time scale does not stretch the wait, and it must fall below zero before sendNext
    // will send.
    if (retryIn_ >= 0) {
        retryIn_ -= engine().time().unscaledDeltaTime();
        if (retryIn_ < 0) sendNext();
    }
}

std::string DailyBoard::url(const std::string& path) const { return address_ + path; }

std::string DailyBoard::today() const {
    return daily::formatDate(DailyRun::instance ? DailyRun::instance->today() : daily::todayUtc());
}

void DailyBoard::setPostText(const std::string& words) {
    if (_postTxt) _postTxt->setText(words);
}

// ---- posting ----

void DailyBoard::PostBtnClick() {
    DailyRun* daily = DailyRun::instance;
    // posted_ is set once a run has been handed in, so a second press during the same loss does
    // nothing.
    if (!http || address_.empty() || !lossShown_ || !daily || posted_) return;
    engine().log().info("post_BtnClick");
    if (daily->sharedRun.empty()) {
        setPostText(_words.tooLong);
        return;
    }
    // Without a name the post pauses here; giveName takes it up again once a valid name is
    // entered.
    if (name_.empty()) {
        askName(true);
        return;
    }
    post(name_);
}

void DailyBoard::post(const std::string& name) {
    const DailyRun* daily = DailyRun::instance;
    if (!daily) return;
    BoardPost p{daily::formatDate(daily->date), daily->lastScore, name, daily->sharedRun};
    // This copy is kept to recognise the answer later, and has to be taken before p is moved into
    // the queue.
    posted_ = p;
    setPostText(_words.posting);
    queue_.add(std::move(p));
    // Stored before sending, so the run is still there at the next start if the game ends before
    // an answer comes.
    queue_.store(engine().settings(), engine().log());
    if (retryIn_ >= 0 && !sending_) {
        retryIn_ = -1;  // a new post is a try of the network now
    }
    sendNext();
}

void DailyBoard::networkBack() {
    // Cuts the wait short but leaves backoff_ as it is, so another failure goes on doubling from
    // the last delay.
    if (retryIn_ >= 0) {
        retryIn_ = -1;
        sendNext();
    }
}

void DailyBoard::sendNext() {
    // One at a time, the oldest first: a run is never in flight twice.
    if (!http || sending_ || queue_.empty() || retryIn_ >= 0) return;
    sending_ = true;
    // A copy, not a reference: while the request is out, a new post may make the vector reallocate
    // or shed its front.
    const BoardPost post = queue_.posts().front();
    http->request({"POST", url("/v1/runs"), BoardQueue::body(post, player_)},
                  [this, post](const platform::HttpResponse& res) { answered(post, res); });
}

void DailyBoard::answered(const BoardPost& post, const platform::HttpResponse& res) {
    sending_ = false;
    // Runs from earlier losses or sessions are answered here too; only the answer to the run on
    // screen may change the button's words.
    const bool mine = posted_ && *posted_ == post;
    // Kept for another try: no answer, the server's own trouble, or too busy now.
    if (!res.reached || res.status >= 500 || res.status == 429 || res.status < 200) {
        // With a first retry of 5 and a longest of 60 the waits run 5, 10, 20, 40, 60, 60. A delay
        // given by the server replaces the wait itself, though backoff_ still grows behind it.
        backoff_ = backoff_ <= 0 ? _firstRetry : std::min(backoff_ * 2, _longestRetry);
        retryIn_ = res.retryAfter >= 0 ? static_cast<float>(res.retryAfter) : backoff_;
        engine().log().info("board: post of " + post.date + " waits " +
                            std::to_string(static_cast<int>(retryIn_)) + " s (" +
                            (res.reached ? "HTTP " + std::to_string(res.status) : res.error) + ")");
        if (mine) setPostText(_words.waiting);
        return;
    }
    backoff_ = 0;
    // Accepted or refused, the answer is final, so the run leaves the queue and the store at once
    // and is not sent again at the next start.
    queue_.drop(post);
    queue_.store(engine().settings(), engine().log());
    if (res.status >= 300) {
        const std::string reason = reasonOf(res);
        engine().log().info("board: post of " + post.date + " refused: " + reason);
        if (mine) setPostText(replaced(_words.refused, "{reason}", reason));
    } else if (mine) {
        const nlohmann::json j = nlohmann::json::parse(res.body, nullptr, false);
        if (j.is_object() && j.contains("rank") && j["rank"].is_number_integer())
            showRank(j["rank"].get<int64_t>(), post.date);
    }
    sendNext();
}

void DailyBoard::showRank(int64_t rank, const std::string& date) {
    // The rank appears alone first; the fuller words replace it when the count arrives, and it
    // simply stays if that request fails.
    setPostText(replaced(_words.rankOnly, "{rank}", std::to_string(rank)));
    // How many ran that day: the top's length, as far as its hundred reaches.
    http->request({"GET", url("/v1/days/" + date + "/top?n=100"), {}},
                  [this, rank](const platform::HttpResponse& res) {
                      if (!res.reached || res.status != 200 || !lossShown_ || !posted_) return;
                      const nlohmann::json j = nlohmann::json::parse(res.body, nullptr, false);
                      if (!j.is_object() || !j.contains("runs") || !j["runs"].is_array()) return;
                      const size_t n = j["runs"].size();
                      // The request asks for at most 100 runs, so a full list only says "at
                      // least": 37 runs give "37", 100 give "100+".
                      std::string of = std::to_string(n) + (n >= 100 ? "+" : "");
                      setPostText(replaced(replaced(_words.rank, "{rank}", std::to_string(rank)),
                                           "{count}", of));
                  });
}

// ---- the name ----

void DailyBoard::askName(bool show) {
    // The asking state is set even when drawsNameEntry is false and the box stays hidden, so
    // giveName still accepts a name then.
    askingName_ = show;
    typed_ = show ? name_ : std::string();
    if (_nameAsk) _nameAsk->setActive(show && drawsNameEntry);
    if (_nameTxt) _nameTxt->setText(typed_);
    if (_nameProblemTxt) _nameProblemTxt->setText("");
}

void DailyBoard::type(uint32_t codePoint) {
    if (!askingName_ || codePoint < 0x20 || codePoint == 0x7F) return;
    // This limit is in bytes and only bounds the typing; the limit of 16 characters is applied by
    // boardNameAllowed when the name is given.
    if (typed_.size() >= 64) return;
    appendUtf8(typed_, codePoint);
    if (_nameTxt) _nameTxt->setText(typed_);
}

void DailyBoard::erase() {
    if (!askingName_ || typed_.empty()) return;
    // Steps back over continuation bytes to the start of the last character. For "aé", bytes 61 C3
    // A9, cut moves from 2 to 1 and "a" remains.
    size_t cut = typed_.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(typed_[cut]) & 0xC0) == 0x80) --cut;
    typed_.resize(cut);
    if (_nameTxt) _nameTxt->setText(typed_);
}

void DailyBoard::giveName(std::string given) {
    if (!askingName_) return;
    if (!boardNameAllowed(given)) {
        // boardNameAllowed has trimmed the name by now, so the box shows the trimmed form and
        // stays open for another try.
        typed_ = given;
        if (_nameTxt) _nameTxt->setText(typed_);
        if (_nameProblemTxt) _nameProblemTxt->setText(_words.nameBad);
        return;
    }
    // The name is kept for later posts, which then skip the question. askName(false) empties
    // typed_, which is why the name arrives as a copy.
    name_ = given;
    platform::SettingsStore& settings = engine().settings();
    settings.setString(NAME_KEY, name_);
    settings.save();
    askName(false);
    post(name_);
}

// ---- the list ----

void DailyBoard::BoardBtnClick() {
    const UIManeger* ui = UIManeger::instance;
    if (!http || address_.empty() || !ui || !ui->isStartMenuShowed) return;
    engine().log().info("board_BtnClick");
    openPanel();
}

void DailyBoard::openPanel() {
    panelOpen_ = true;
    // Opening and closing both raise this number, and each request remembers its own. Opened as 1,
    // closed as 2 and reopened as 3, the panel ignores a late answer that carries 1.
    const uint32_t ask = ++panelAsk_;
    if (_panel) _panel->setActive(true);
    for (Row& r : _rows)
        if (r.root) r.root->setActive(false);
    // Empty ids make watchRow ignore its rows until the new list has arrived.
    for (std::string& id : rowIds_) id.clear();
    if (_panelStatusTxt) _panelStatusTxt->setText(_words.loading);
    if (_ownTxt) _ownTxt->setText("");
    const std::string date = today();
    http->request({"GET", url("/v1/days/" + date + "/top?n=" + std::to_string(kRows)), {}},
                  [this, ask](const platform::HttpResponse& res) {
                      if (ask != panelAsk_ || !panelOpen_) return;
                      // A failed request becomes a null value here, so it takes the same path
                      // below as a reply of the wrong shape.
                      const nlohmann::json j = res.reached && res.status == 200
                                                   ? nlohmann::json::parse(res.body, nullptr, false)
                                                   : nlohmann::json();
                      if (!j.is_object() || !j.contains("runs") || !j["runs"].is_array()) {
                          if (_panelStatusTxt) _panelStatusTxt->setText(_words.offline);
                          return;
                      }
                      int i = 0;
                      for (const nlohmann::json& run : j["runs"]) {
                          if (i >= kRows || !run.is_object()) break;
                          Row& row = _rows[static_cast<size_t>(i)];
                          // A run that carries no rank gets its place in the list, counted from 1.
                          if (row.rank) row.rank->setText(std::to_string(run.value("rank", i + 1)));
                          if (row.name) row.name->setText(run.value("name", std::string()));
                          if (row.score) row.score->setText(std::to_string(run.value("score", 0)));
                          rowIds_[static_cast<size_t>(i)] = run.value("id", std::string());
                          if (row.root) row.root->setActive(true);
                          ++i;
                      }
                      if (_panelStatusTxt) _panelStatusTxt->setText(i == 0 ? _words.empty : "");
                  });
    http->request({"GET", url("/v1/days/" + date + "/players/" + player_), {}},
                  [this, ask](const platform::HttpResponse& res) {
                      if (ask != panelAsk_ || !panelOpen_ || !_ownTxt) return;
                      // Here 404 is an answer, not a failure: the player has no run on that day.
                      // Other failures leave the line empty, since openPanel cleared it.
                      if (res.reached && res.status == 404) {
                          _ownTxt->setText(_words.youNone);
                          return;
                      }
                      const nlohmann::json j = res.reached && res.status == 200
                                                   ? nlohmann::json::parse(res.body, nullptr, false)
                                                   : nlohmann::json();
                      if (!j.is_object() || !j.contains("rank")) return;
                      _ownTxt->setText(replaced(
                          replaced(_words.you, "{rank}", std::to_string(j.value("rank", 0))),
                          "{score}", std::to_string(j.value("score", 0))));
                  });
}

void DailyBoard::closePanel() {
    panelOpen_ = false;
    // Voids the answers still on their way, so none of them writes into a closed or reopened
    // panel.
    ++panelAsk_;
    if (_panel) _panel->setActive(false);
}

void DailyBoard::watchRow(int row) {
    if (!panelOpen_ || row < 0 || row >= kRows) return;
    const std::string& id = rowIds_[static_cast<size_t>(row)];
    if (id.empty() || fetchingRun_) return;
    fetchingRun_ = true;
    if (_panelStatusTxt) _panelStatusTxt->setText(_words.loading);
    const uint32_t ask = panelAsk_;
    http->request({"GET", url("/v1/runs/" + id), {}},
                  [this, ask](const platform::HttpResponse& res) {
                      // Cleared before the test for a stale answer; otherwise closing the panel
                      // during a fetch would block watchRow from then on.
                      fetchingRun_ = false;
                      if (ask != panelAsk_ || !panelOpen_) return;
                      const nlohmann::json j = res.reached && res.status == 200
                                                   ? nlohmann::json::parse(res.body, nullptr, false)
                                                   : nlohmann::json();
                      if (!j.is_object() || !j.contains("replay") || !j["replay"].is_string()) {
                          if (_panelStatusTxt) _panelStatusTxt->setText(_words.offline);
                          return;
                      }
                      if (_panelStatusTxt) _panelStatusTxt->setText("");
                      watchRun_ = j["replay"].get<std::string>();
                  });
}

std::optional<std::string> DailyBoard::takeWatchRun() {
    std::optional<std::string> run = std::move(watchRun_);
    // A moved-from optional still counts as holding a value, so without the reset the next call
    // would hand out an emptied replay.
    watchRun_.reset();
    return run;
}

void DailyBoard::tap(const std::string& handler) {
    // The name question comes before the panel: while it is open, handlers other than its own two
    // are swallowed.
    if (askingName_) {
        if (handler == "BoardNameOkClick")
            giveName(typed_);
        else if (handler == "BoardNameCancelClick")
            askName(false);
        return;
    }
    if (!panelOpen_) return;
    if (handler == "BoardCloseClick") {
        closePanel();
        return;
    }
}

void DailyBoard::press(platform::Vec2 at) {
    pressed_ = modal() ? engine().ui().hitTest(at).button : nullptr;
}

void DailyBoard::release(platform::Vec2 at) {
    platform::Button* was = pressed_;
    pressed_ = nullptr;
    // A press counts only if it ends on the button it began on and the board is still modal.
    if (!was || !modal() || engine().ui().hitTest(at).button != was) return;  // slid off
    // Rows are recognised by their button, not by a handler name, because the row's index is
    // needed to find its run.
    for (int i = 0; i < kRows; ++i)
        if (_rows[static_cast<size_t>(i)].watch == was) return watchRow(i);
    tap(was->onClick.handler);
}

void DailyBoard::back() {
    // Closes one layer per call, the name question before the list.
    if (askingName_)
        askName(false);
    else if (panelOpen_)
        closePanel();
}

// ---- for tests ----

std::string DailyBoard::shownRow(int i) const {
    // The index is not checked, so i has to be a valid row; a hidden row gives an empty string.
    const Row& r = _rows[static_cast<size_t>(i)];
    if (!r.root || !r.root->activeSelf()) return {};
    return (r.rank ? r.rank->text() : "") + " " + (r.name ? r.name->text() : "") + " " +
           (r.score ? r.score->text() : "");
}

std::string DailyBoard::panelStatus() const {
    return _panelStatusTxt ? _panelStatusTxt->text() : "";
}
std::string DailyBoard::postStatus() const { return _postTxt ? _postTxt->text() : ""; }

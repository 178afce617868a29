#pragma once
// The day's board (docs/board.md): posting a day's run from its loss menu, the runs that wait
// for the network, the start screen's Board with the day's top ten and the player's own rank.
// Only with a board address in the settings; without one nothing of it shows.
//
// The board's layers (the list and the name entry) are not the game's: while one is up the
// front end gives it the player's input apart and the game is not stepped, so a run's replay
// never holds a touch on them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/board/BoardQueue.h"
#include "game/daily/DailyDate.h"
#include "platform/http.h"
#include "platform/scene.h"

namespace platform {
class Button;
class Text;
}  // namespace platform

class DailyBoard : public platform::Component {
  public:
    static DailyBoard* instance;
    static constexpr const char* PLAYER_KEY = "Board player";  // 32 hexadecimal digits
    static constexpr const char* NAME_KEY = "Board name";
    static constexpr const char* ADDRESS_KEY = "Board address";  // http://host:port
    static constexpr int kRows = 10;

    // Scene and designer data.
    platform::GameObject* _entry = nullptr;    // the start screen's Board
    platform::GameObject* _postBtn = nullptr;  // in a day's loss menu
    platform::Text* _postTxt = nullptr;        // what the post came to
    platform::GameObject* _panel = nullptr;    // the list
    platform::Text* _panelStatusTxt = nullptr;
    platform::Text* _ownTxt = nullptr;
    struct Row {
        platform::GameObject* root = nullptr;
        platform::Text* rank = nullptr;
        platform::Text* name = nullptr;
        platform::Text* score = nullptr;
        platform::Button* watch = nullptr;
    };
    std::array<Row, kRows> _rows;
    platform::GameObject* _nameAsk = nullptr;  // the name entry
    platform::Text* _nameTxt = nullptr;
    platform::Text* _nameProblemTxt = nullptr;
    struct Words {
        std::string post, posting, waiting, rank, rankOnly, refused, tooLong;
        std::string loading, offline, empty, you, youNone, nameBad;
    } _words;
    float _firstRetry = 2, _longestRetry = 60;  // seconds between tries of a waiting post

    // The front end's: the network (none: nothing is ever sent, as in a playback).
    platform::HttpClient* http = nullptr;
    // False where the front end asks the name with an input of its own (the page's).
    bool drawsNameEntry = true;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    // PostBtnClick, BoardBtnClick; the layers' own buttons are tapped through tap().
    const platform::EventTable* events() const override;

    void PostBtnClick();
    void BoardBtnClick();

    // Whether the board shows at all (an address was given when the scene began).
    bool shown() const { return shown_; }
    const std::string& address() const { return address_; }
    const std::string& player() const { return player_; }
    const std::string& name() const { return name_; }
    const BoardQueue& queue() const { return queue_; }

    // The layers the front end feeds while they are up.
    bool panelOpen() const { return panelOpen_; }
    bool askingName() const { return askingName_; }
    bool modal() const { return panelOpen_ || askingName_; }
    // The player's touches on the layer, in screen pixels, and the back key.
    void press(platform::Vec2 at);
    void release(platform::Vec2 at);
    void back();
    // A tap on the layer's button with that handler; on a row's Watch (row from 0).
    void tap(const std::string& handler);
    void watchRow(int row);
    // The name entry: characters typed, a character erased, the name given whole (the page's
    // own input). A name the board would refuse keeps the entry up and says why.
    void type(uint32_t codePoint);
    void erase();
    void giveName(std::string name);
    // A run of the list to watch, its replay text, once fetched (taken once).
    std::optional<std::string> takeWatchRun();
    // The network is back (the page's online event): a waiting post is tried now.
    void networkBack();

    // For tests: the list's rows as shown ("3 Ayla 120").
    std::string shownRow(int i) const;
    std::string panelStatus() const;
    std::string postStatus() const;
    // The run id shown on a row (empty: none).
    const std::string& rowRun(int i) const { return rowIds_[static_cast<size_t>(i)]; }

  private:
    std::string url(const std::string& path) const;
    void post(const std::string& name);
    void sendNext();
    void answered(const BoardPost& post, const platform::HttpResponse& res);
    void showRank(int64_t rank, const std::string& date);
    void openPanel();
    void closePanel();
    void askName(bool show);
    void setPostText(const std::string& words);
    std::string today() const;

    bool shown_ = false;
    std::string address_, player_, name_;
    BoardQueue queue_;
    bool sending_ = false;
    float retryIn_ = -1;  // seconds until a waiting post is tried again; < 0: not waiting
    float backoff_ = 0;
    std::optional<BoardPost> posted_;  // the run this loss menu posted
    bool lossShown_ = false;
    bool panelOpen_ = false, askingName_ = false;
    uint32_t panelAsk_ = 0;  // which opening of the list an answer belongs to
    std::string typed_;
    std::array<std::string, kRows> rowIds_;
    std::optional<std::string> watchRun_;
    bool fetchingRun_ = false;
    platform::Button* pressed_ = nullptr;
};

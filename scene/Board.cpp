// The day's board on the UI canvas: the start screen's Board, the loss menu's post, the list
// and the name entry, and their words.
#include "game/board/DailyBoard.h"
#include "platform/ui.h"
#include "scene/GameScene.h"
#include "scene/NodeBuilder.h"

namespace ringshot {

using platform::DataNode;

// Adds a DailyBoard to the canvas and connects it to the elements and words it works with. Each
// element or text is looked up by name through nodes and stored in the component's own fields,
// first the entry, post button and panel, then the numbered rows, then the name entry. The words
// follow, and last the board's address goes into out, so the rest of the scene can reach it.
void buildBoard(NodeBuilder& nodes, const DataNode& ui, platform::GameObject& canvas,
                GameScene& out) {
    auto& board = canvas.addComponent<DailyBoard>();
    const std::string p = ui.path() + ".elements";
    board._entry = nodes.need("_boardEntry", p);
    board._postBtn = nodes.need("_boardPostBtn", p);
    board._postTxt = nodes.needComponent<platform::Text>("_boardPostTxt", p);
    board._panel = nodes.need("_boardPanel", p);
    board._panelStatusTxt = nodes.needComponent<platform::Text>("_boardStatusTxt", p);
    board._ownTxt = nodes.needComponent<platform::Text>("_boardOwnTxt", p);
    for (int i = 0; i < DailyBoard::kRows; ++i) {
        // Element names count from 1 while the array counts from 0: _rows[0] takes _boardRow1,
        // _boardRank1 and so on. Raising kRows therefore needs another numbered set of five
        // elements in the data.
        const std::string n = std::to_string(i + 1);
        DailyBoard::Row& row = board._rows[static_cast<size_t>(i)];
        row.root = nodes.need("_boardRow" + n, p);
        row.rank = nodes.needComponent<platform::Text>("_boardRank" + n, p);
        row.name = nodes.needComponent<platform::Text>("_boardName" + n, p);
        row.score = nodes.needComponent<platform::Text>("_boardScore" + n, p);
        row.watch = nodes.needComponent<platform::Button>("_boardWatch" + n, p);
    }
    board._nameAsk = nodes.need("_boardNameAsk", p);
    board._nameTxt = nodes.needComponent<platform::Text>("_boardNameTxt", p);
    board._nameProblemTxt = nodes.needComponent<platform::Text>("_boardNameProblemTxt", p);
    // A reference, so the words land in the board itself rather than in a local copy.
    DailyBoard::Words& w = board._words;
    w.post = nodes.word("board.post", p);
    w.posting = nodes.word("board.posting", p);
    w.waiting = nodes.word("board.waiting", p);
    w.rank = nodes.word("board.rank", p);
    w.rankOnly = nodes.word("board.rankOnly", p);
    w.refused = nodes.word("board.refused", p);
    w.tooLong = nodes.word("board.tooLong", p);
    w.loading = nodes.word("board.loading", p);
    w.offline = nodes.word("board.offline", p);
    w.empty = nodes.word("board.empty", p);
    w.you = nodes.word("board.you", p);
    w.youNone = nodes.word("board.youNone", p);
    w.nameBad = nodes.word("board.nameBad", p);
    out.board = &board;
}

}  // namespace ringshot

// The network game on the main window: hosting and joining, the connection's start and end, the
// items of the inbox acted on in the main loop, and the chat. What arrives from the peer is checked
// here before it reaches the game: a move only on the peer's turn and only when the chess core finds
// it legal, game-changing items held back while the computer searches or an animation is awaited,
// and the peer's texts never in a modal box. Shared by both builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

// A network game runs (a peer is connected and the game has started).
extern bool NetworkGame;
// The joining side has connected and not yet had the host's colour line: it knows no side of its
// own, so it takes no move (board input, picking and its clocks stay off) and plays none of the
// peer's.
extern bool AwaitingHostColours;
// The colours in force in a network game, as cbGameMode's index (0: the peer plays White, 1: the
// peer plays Black), -1 before they are known. The host's list may show another choice while its
// options panel is open: that one applies only at the close, when its line goes out, so that both
// sides change at once.
extern int NetColours;
// The host's colours before the change it sent last, while no move has been played since (-1
// none): a first move of the peer that crosses the change was made under them, and is taken under
// them.
extern int ColoursBeforeChange;
// This side has sent a move of the running game: a colour change from the host that arrives now
// was sent before the move reached it, and the host takes the move under the colours it had.
extern bool OwnMoveSent;

// How long the joining side's connect may take, and how long a notice from the peer stays on the
// 2D board.
inline constexpr int ConnectTimeoutMs = 5000;
inline constexpr int NoticeMs = 5000;
// The longest chat text, in characters: the chat box holds no more, the sender sends no more and
// the receiver shows no more, so what is typed is what the peer reads.
inline constexpr std::size_t ChatShownLimit = 200;
// How long a chat line stands whole on the 3D view before it fades: a game text fades from its
// first frame, and a line of a few words had faded to half over a light floor before it was read.
inline constexpr int32_t ChatHoldSeconds = 5;

// What the host is told when its colour change does not apply: the panel closed after a move had
// been played, or the peer's first move, made under the colours before the change, crossed it.
inline constexpr const char* ColoursKeptText = "Colours kept: a move was played";
inline constexpr const char* ColourChangeOvertakenText = "Colours kept: opponent was first";

// A move of the running game has been played (or is under way): the colours no longer change.
bool MovePlayedInGame();
// Whether a move of the peer may be played now: the peer's side is to move, no hand-over is
// pending and set-up is off.
bool PeerMayMove();
// The promotion to hand to TryMove for the peer's move from -> to (0 on a move that does not
// promote, the mover's signed code on one that does), or none when the move is not a legal move of the side to move in the game's position (tested with the chess core alone: no
// text, no animation, no dialog). A promotion must be 0 (a queen) or the mover's own code 2 to 5;
// any other move must carry 0.
std::optional<int16_t> PeerMovePromotion(int32_t from, int32_t to, int16_t promotion);
// Chat text as sent and shown: each control character a space (words stay apart, nothing becomes
// a second line), the bidirectional embedding, override and isolate controls left out (they would
// make the shown text read otherwise than the sent one), at most ChatShownLimit characters (UTF-8
// sequences kept whole).
std::string ShownChatText(std::string_view text);
// A notice cut into rows no wider than `width` pixels as `measure` finds them: between words where
// a row ends, inside a word wider than a whole row; characters kept whole.
std::vector<std::string> WrapRows(std::string_view text, int width,
                                  const std::function<int(const std::string&)>& measure);

// This side's move of the network game goes out: the game has begun (it replaces the game kept
// from before the connection), and no colour change of the host waits for its first move.
void NoteOwnMoveSent();

// The game's calls about the network game (chess/hooks.h) bound to the main window (FMain).
void InstallNetworkHooks();

}  // namespace korvane::app

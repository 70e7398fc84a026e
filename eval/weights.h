// The evaluation's weights as sets: the classic set (the values the engine
// was first built with) and the tuned set, fitted to game results by
// tools/tuning. A set is plain data, tables laid out as a person reads a
// board; the evaluators expand each set at compile time into the mailbox
// tables they read, so the set in force costs one flag test per
// evaluation.
#pragma once

#include "eval/square_tables.h"

// The pawn, king and piece terms of normal chess that change between the
// three game phases.
struct PhaseWeights {
    int weak;                 // a pawn behind the own pawns of both neighbouring files
    int weak_on_start_rank;
    int weak_isolated;
    int open_weak;            // no enemy pawn on the file, in addition
    int open_isolated;
    int doubled;              // per extra pawn on the file
    int passed_factor;        // times the pawn's square value
    int passed_bonus;
    int passed_supported;     // passed and not isolated, in addition
    int rook_seventh;
    int queen_early;          // queen out while minor pieces still stand at home
    bool king_terms;
    int uncastled;            // king has left its home square without castling
    int uncastled_open;       // ... and its file has no own pawn
    int shelter_own;          // per rank between king and pawn, on the king's file
    int shelter_side;         // ... on a neighbouring file
    int shelter_missing;      // no own pawn ahead of the king on that file
    int blocked_centre;
    bool opposite_wings;
    int storm_factor;
    int wing_open_own;        // no enemy pawn to open the king's file against
    int wing_open_side;
    bool imbalance;
    bool endgame;
};

// Terms of normal chess that read the pieces' attacks: each has a
// middlegame and an endgame value (index MG, EG), blended by the material
// left on the board. A set without them (the classic set) leaves `on`
// false, and the evaluation then computes none of them.
enum TaperedIndex : int { MG = 0, EG = 1 };
inline constexpr int KING_ATTACK_UNITS = 48;
struct ActivityWeights {
    bool on;
    // By the number of squares a piece attacks that hold no own piece and
    // no enemy pawn attacks.
    int knight_mobility[2][9];
    int bishop_mobility[2][14];
    int rook_mobility[2][15];
    int queen_mobility[2][28];
    // The enemy pieces attacking the squares around a king: each attacked
    // square adds its attacker's units (knight and bishop 2, rook 3, queen
    // 5); from two attackers on, the king's side loses the entry of the
    // units, capped at the table's end. Middlegame only.
    int king_attack[KING_ATTACK_UNITS];
    int bishop_pair[2];
    // An enemy piece other than a pawn attacked by a pawn.
    int pawn_threat[2];
    // A passed pawn (no enemy pawn ahead on its file or beside it, no own
    // pawn ahead) by its rank as its owner counts it, more when the square
    // ahead is empty; in the endgame, per square of the kings' distances to
    // that square, times the ranks it has gone past the third.
    int passed_rank[2][8];
    int passed_free[2][8];
    int passed_own_king;
    int passed_enemy_king;
    // Per enemy piece: a rook or queen attacked by a knight or bishop, a
    // queen attacked by a rook, a piece other than a pawn or king that is
    // attacked and that no enemy piece, pawn or king defends.
    int minor_threat[2];
    int rook_threat[2];
    int hanging[2];
    // A knight or bishop on the fourth to sixth rank defended by an own
    // pawn, where no enemy pawn can ever attack it.
    int knight_outpost[2];
    int bishop_outpost[2];
    // A passed pawn whose squares up to promotion hold no man, and in
    // addition that no enemy man attacks, by its rank.
    int passed_path[2][8];
    int passed_safe[2][8];
    // A rook on a passed pawn's file behind it, nothing between: the pawn's
    // owner's, the enemy's.
    int passed_rook_behind[2];
    int passed_enemy_rook_behind[2];
    // In a pawn ending (the enemy has king and pawns alone): a passed pawn
    // with a free path the enemy king cannot catch. Endgame only.
    int passed_unstoppable;
    // The king zone attacked, per attacked square by the attacker's kind
    // (knight, bishop, rook, queen), from two attackers on; and the empty or
    // enemy squares from which a piece of that kind could give check next
    // move that the king's side does not attack. Middlegame and endgame.
    int king_zone[2][4];
    int safe_check[2][4];
};

// The endgame values of the terms that otherwise hold in every phase. With
// `on` the evaluation no longer reads the phase chosen at the root: it
// blends a middlegame score (these terms' values in OrthodoxWeights, the
// middlegame phase's weights) with an endgame score (the values here, the
// endgame phase's weights) by the material on the board at the node, as
// the attack terms are blended, and the opening phase's weights go unread.
// A set without it (the classic set) leaves `on` false.
struct EndgameValues {
    bool on;
    int pawn, knight, bishop, rook, queen;
    int imbalance;
    int rook_open, rook_half_open;
    SquareTable pawn_table, knight_table, bishop_table;
};

// Normal chess. Square tables are White's; Black reads them mirrored.
struct OrthodoxWeights {
    int pawn, knight, bishop, rook, queen;
    int imbalance;        // extra minor pieces against majors, or a lone queen
    int rook_open;        // no own pawn on the rook's file
    int rook_half_open;   // ... and no enemy pawn, in addition
    int castled;
    SquareTable pawn_table, knight_table, bishop_table, king_table, endgame_king_table;
    PhaseWeights opening, middlegame, endgame;
    ActivityWeights activity;
    EndgameValues endgame_values;
};

// Kinds of the crazyhouse material arrays.
enum HandKind : int { HandPawn = 0, HandKnight, HandBishop, HandRook, HandQueen };
inline constexpr int HAND_KINDS = 5;

// Crazyhouse king safety by what the opponent can drop next (all 0: off).
// Danger units around a king, squared and scaled, come off its side's score.
// Units count: for each kind the opponent holds, the empty squares a drop of
// it would give check from that no piece of the king's side but the king
// guards (at most two per kind; a square next to the king only when the
// opponent guards it too); the empty squares next to the king no other piece
// of its side guards, and again those the opponent attacks; the missing
// pawns of the three before a king on its first two ranks.
struct DropThreatWeights {
    int check[HAND_KINDS];
    int hole;
    int attacked_hole;
    int shield;
    int scale;  // the penalty is units * units * scale / 256 ...
    int limit;  // ... and at most this
};

// Crazyhouse, bughouse and losers. White's square tables; Black reads them
// mirrored, except the knight, which has a table of its own for Black.
struct CrazyhouseWeights {
    SquareTable pawn, white_knight, black_knight, bishop, rook, queen, king;
    int material[HAND_KINDS];   // a piece on the board
    int hand[HAND_KINDS];       // a piece in hand
    int uncastled;              // the king left its square without castling
    int blocked_centre;         // a centre pawn at home behind a piece
    // King safety: tropism by piece kind (pawn, bishop, knight, rook, queen)
    // and distance 1..7 to the enemy king, and the attacked squares next to
    // the king by the opponent's hand in hundreds.
    int tropism[5][9];
    int king_attack[15][9];
    DropThreatWeights drop_threats;
};

struct EvalWeights {
    OrthodoxWeights orthodox;
    CrazyhouseWeights crazyhouse;
};

enum class WeightSet : int { Classic = 0, Tuned = 1 };

// The set the evaluators read; classic until one is chosen. Choosing a
// different set empties the evaluation cache.
extern WeightSet weight_set;
void select_weight_set(WeightSet set);
// The values of a set (the tuner starts from them and prints new ones).
const EvalWeights& weights_of(WeightSet set);

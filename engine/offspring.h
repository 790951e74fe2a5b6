#pragma once
// The birth of one offspring: its cell, its slot, its genes, their mutation
// and its birth record.

#include "engine/simulation.h"

namespace kivra {

// An empty cell near (x, y), searched ring by ring from a random place in
// each ring, then anywhere at random; off_board when the world has no empty cell.
struct PlacedCell {
  bool found;
  int x, y;
};
PlacedCell place_offspring(Simulation& sim, int x, int y);

// One offspring of the pair, placed near a (its first parent); returns its
// slot, or 0 when the world had no empty cell and the offspring was given up.
int create_offspring_sexual(Simulation& sim, int a, int b);
// One offspring of the single parent p; returns its slot, or 0.
int create_offspring_asexual(Simulation& sim, int p);

void mutate(Simulation& sim, int slot);
void record_birth(Simulation& sim, int c, int a, int b);

}  // namespace kivra

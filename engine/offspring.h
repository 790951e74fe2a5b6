#pragma once
// The birth of one offspring: its cell, its slot, its genes, their mutation
// and its birth record.

#include "engine/simulation.h"

namespace kivra {

// An empty cell near (x, y), searched ring by ring from a random place in
// each ring, then anywhere at random. found is false when the world holds no
// empty cell at all; the random search is then not started.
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

// Each gene row of the newborn moves one step up or down with probability
// mutation_rate; then its colours follow its genes.
void mutate(Simulation& sim, int slot);
// The newborn's id, parents, grandparents, ages, wealth and memory; counts it
// in n_agents and tells the frontend of the birth.
void record_birth(Simulation& sim, int c, int a, int b);

}  // namespace kivra

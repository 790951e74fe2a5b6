/*
 * Builds the agent information window's text from one agent's slot as lines of styled runs.
 * agent_information walks the fields in a fixed order, leaves out the gene rows and counts that
 * the run's parameters exclude, and stops before the memory when only Collective Action is played.
 * Wealth passes through wealth_text, which swaps the point for the caller's separator. Each
 * remembered partner is coloured by partner_colour, which finds the partner's slot by id among the
 * live agents and asks kinship for the relation.
 */
#include "engine/agent_information.h"

#include <cmath>
#include <cstdio>

#include "engine/kinship.h"

namespace kivra {

// Concatenates the runs and drops their styles, so a line with no runs gives the empty string.
std::string InfoLine::text() const {
  std::string t;
  for (const InfoRun& r : runs) t += r.text;
  return t;
}

namespace {

// Replaces every '.', so it is given only snprintf output, where a point can only be the decimal
// point.
std::string with_separator(std::string text, char decimal_separator) {
  for (char& c : text)
    if (c == '.') c = decimal_separator;
  return text;
}

// A bold label and its regular value.
InfoLine labelled(const std::string& label, const std::string& value = {}) {
  // An empty value adds no second run, so header lines such as "Genetic Code: " carry the bold
  // label alone.
  InfoLine line;
  line.runs.push_back({label, true});
  if (!value.empty()) line.runs.push_back({value, false});
  return line;
}

std::string loci_text(const TAgent& agent, GeneRow row) {
  std::string t;
  // One character per locus in storage order, kLoci characters in all.
  for (uint8_t locus : agent.genes.rows[row]) t += locus ? '1' : '0';
  return t;
}

// One run of regular text.
InfoLine plain(const std::string& text) {
  InfoLine line;
  line.runs.push_back({text});
  return line;
}

InfoLine small_line(const std::string& text, InfoColour colour) {
  InfoLine line;
  // The fields in order are text, bold, colour, underline and small: regular, not underlined,
  // small font, in the given colour.
  line.runs.push_back({text, false, colour, false, true});
  return line;
}

}  // namespace

std::string wealth_text(float wealth, char decimal_separator) {
  const double w = wealth;
  char buf[64];
  // Below 1e9 in magnitude at most nine digits stand before the point; for example 1234.5f gives
  // "1234.50", or "1234,50" with ','.
  if (std::isfinite(w) && std::fabs(w) < 1e9) {
    std::snprintf(buf, sizeof buf, "%.2f", w);
    std::string t = buf;
    // A small negative wealth such as -0.001 prints as "-0.00" and is shown as "0.00".
    if (t == "-0.00") t = "0.00";
    return with_separator(t, decimal_separator);
  }
  // Nine significant digits, the zeros at the end of the mantissa dropped.
  std::snprintf(buf, sizeof buf, "%.8E", w);
  std::string t = buf;
  const auto e = t.find('E');
  if (e == std::string::npos) return t;  // inf or nan
  // For example 1234567890 prints as "1.23456789E+09" and becomes "1.23456789E9", and 2e9 prints
  // as "2.00000000E+09", whose mantissa is trimmed to "2." and then "2", giving "2E9".
  std::string mantissa = t.substr(0, e);
  while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
  if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
  // stoi reads the sign and leading zero of "+09" as 9.
  const int exponent = std::stoi(t.substr(e + 1));
  return with_separator(mantissa, decimal_separator) + "E" + std::to_string(exponent);
}

InfoColour partner_colour(const Simulation& sim, int slot, int32_t partner_id) {
  // Slot 0 never holds a live agent, so 0 means not found; the scan runs over all live agents but
  // keeps the first match in slot order.
  int partner = 0;
  for_each_live_agent(sim, [&](int s) {
    if (partner == 0 && sim.agents[s].id == partner_id) partner = s;
  });
  if (partner == 0) return InfoColour::black;
  switch (relatedness(sim, slot, partner)) {
    case strangers: return InfoColour::red;
    case close_relatives: return InfoColour::green;
    case distant_relatives: return InfoColour::blue;
  }
  // Reached only if relatedness returns none of the three named values.
  return InfoColour::black;
}

std::vector<InfoLine> agent_information(const Simulation& sim, int slot, char decimal_separator) {
  const TSimParams& p = sim.params;
  const TAgent& a = sim.agents[slot];
  const auto num = [](long long v) { return std::to_string(v); };
  const bool vengefulness_plays = !p.ca_only || p.norms;
  std::vector<InfoLine> lines;

  lines.push_back(labelled("x,y: ", "(" + num(a.x) + ", " + num(a.y) + ")"));
  // A line with no runs, shown as an empty line.
  lines.push_back({});
  lines.push_back(labelled("ID: ", num(a.id)));
  if (p.sexual) {
    lines.push_back(labelled("  p1_ID: ", num(a.p1)));
    lines.push_back(labelled("  p2_ID: ", num(a.p2)));
    lines.push_back(labelled("  gp1_ID: ", num(a.gp1)));
    lines.push_back(labelled("  gp2_ID: ", num(a.gp2)));
    lines.push_back(labelled("  gp3_ID: ", num(a.gp3)));
    lines.push_back(labelled("  gp4_ID: ", num(a.gp4)));
  } else {
    // An asexual agent's parent is both p1 and p2; its two distinct
    // grandparents are gp1 and gp3.
    lines.push_back(labelled("  p_ID: ", num(a.p1)));
    lines.push_back(labelled("  gp1_ID: ", num(a.gp1)));
    lines.push_back(labelled("  gp2_ID: ", num(a.gp3)));
  }
  lines.push_back(labelled("Age: ", num(a.age)));
  // The game count appears only when the Prisoner's Dilemma is played.
  if (!p.ca_only) lines.push_back(labelled("N. of PD Games played: ", num(a.n_pd_games)));
  lines.push_back(labelled("Wealth: ", wealth_text(a.wealth, decimal_separator)));

  lines.push_back(labelled("Genetic Code: "));
  lines.push_back(labelled("  Bold. Str.: ", loci_text(a, bold_str)));
  if (vengefulness_plays) lines.push_back(labelled("  Veng. Str.: ", loci_text(a, veng_str)));
  if (!p.ca_only) {
    lines.push_back(labelled("  Remb. Str.: ", loci_text(a, remb_str)));
    lines.push_back(labelled("  Grat. Str.: ", loci_text(a, grat_str)));
  }
  // The rows used towards relatives are listed only when relatives are recognised.
  if (p.recognize_rel) {
    lines.push_back(labelled("  Bold. Rel.: ", loci_text(a, bold_rel)));
    if (vengefulness_plays) lines.push_back(labelled("  Veng. Rel.: ", loci_text(a, veng_rel)));
    if (!p.ca_only) {
      lines.push_back(labelled("  Remb. Rel.: ", loci_text(a, remb_rel)));
      lines.push_back(labelled("  Grat. Rel.: ", loci_text(a, grat_rel)));
    }
  }
  // Only the Prisoner's Dilemma fills the memory.
  if (p.ca_only) return lines;

  lines.push_back(labelled("Memory: "));
  lines.push_back(plain("  ID   Payoffs"));
  for (int k = 0; k < kMemoryEntries; ++k) {
    const int32_t partner_id = a.partner_ids[k];
    const TMemoryEntry& m = a.memory[k];
    // Entries with id 0 are empty and skipped, so the listed rows need not match the memory's
    // order of entries one for one.
    if (partner_id <= 0) continue;
    InfoLine line;
    line.runs.push_back({"  "});
    line.runs.push_back({num(partner_id) + "  ", false, partner_colour(sim, slot, partner_id)});
    std::string payoffs;
    for (int16_t pay : m.payoffs)
      if (pay >= -30) payoffs += num(pay) + ", ";
    // An entry with no played game gets only its id run.
    if (!payoffs.empty()) line.runs.push_back({payoffs});
    lines.push_back(line);
  }

  lines.push_back(plain(" "));
  InfoLine legend;
  // Only the words "Color legend" are underlined; the whole legend uses the small font.
  legend.runs.push_back({"  ", false, InfoColour::black, false, true});
  legend.runs.push_back({"Color legend", false, InfoColour::black, true, true});
  legend.runs.push_back({":", false, InfoColour::black, false, true});
  lines.push_back(legend);
  lines.push_back(small_line("    strangers", InfoColour::red));
  lines.push_back(small_line("    close relatives", InfoColour::green));
  lines.push_back(small_line("    more distant relatives", InfoColour::blue));
  // Black is also what partner_colour returns for an id that no live agent holds.
  lines.push_back(small_line("    unknown (already dead)", InfoColour::black));
  lines.push_back(plain(" "));
  return lines;
}

}  // namespace kivra

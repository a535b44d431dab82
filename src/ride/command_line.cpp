#include "ride/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "common/io_units.hpp"
#include "common/limits.hpp"
#include "ride/plan.hpp"
#include "ride/ride.hpp"
#include "route_import/route_import.hpp"
#include "runtime/io.hpp"

#ifndef RIDE_ESTIMATE_VERSION
#error "RIDE_ESTIMATE_VERSION must come from the build (the project's version)"
#endif

namespace ride {

namespace {

using common::k_max_power_w;
using common::k_min_power_w;
using common::k_screen_unit;

// The argument between quotes, its control characters shown as '?' so
// that the refusal stays on one line.
std::string quoted(std::string_view arg) {
  std::string q = "\"";
  for (const char c : arg) {
    const auto u = static_cast<unsigned char>(c);
    q.push_back(u < 32 || u == 127 ? '?' : c);
  }
  return q + "\"";
}

std::string no_error() { return {}; }

// An option whose value is a number within a range.
struct NumberOption {
  std::string_view long_name;
  std::string_view value_name;
  std::string_view range;  // as the refusals name it
  float low, high;
};

constexpr NumberOption k_mass{"--masse", "KG", "de 20 a 300 kg", 20.0f, 300.0f};
constexpr NumberOption k_crr{"--crr", "C", "de 0.001 a 0.05", 0.001f, 0.05f};
constexpr NumberOption k_cda{"--cda", "M2", "de 0.1 a 1.0 m2", 0.1f, 1.0f};
constexpr NumberOption k_power{"--puissance", "W", "de 1 a 10000 W", k_min_power_w, k_max_power_w};
constexpr NumberOption k_v_max{"--vmax", "KMH", "de 10 a 120 km/h", 10.0f, 120.0f};
constexpr NumberOption k_v_max_common{"--vmax-commune", "KMH", "de 15 a 90 km/h", 15.0f, 90.0f};
constexpr NumberOption k_stops{"--arrets", "MIN", "de 0 a 60 minutes par heure de route", 0.0f, k_max_stops_min_per_h};
constexpr NumberOption k_days{"--jours", "N", "entiere de 2 a 60", 2.0f, 60.0f};
constexpr NumberOption k_hours_per_day{"--heures-par-jour", "H", "de 1 a 24 heures", 1.0f, 24.0f};
constexpr std::string_view k_departure_range = "de 0:00 a 23:59 (8:30 ou 8h30)";

// The refusal of `value` for option `o`, naming its range.
std::string refusal(const NumberOption& o, std::string_view value) {
  return "l'option " + std::string(o.long_name) + " attend une valeur " + std::string(o.value_name) + " " +
         std::string(o.range) + ", pas " + quoted(value);
}

// A decimal number ("72", "72.5", "7.25e1", or with the French decimal
// comma "72,5"), the whole value, finite and within the range; anything else
// is refused with the range. The value is the one the keyboard's READ gives
// for the same text with a point: the nearest double, rounded to a REAL, so
// that a power typed and a power given are one float.
std::string read_number(const NumberOption& o, std::string_view value, std::optional<float>& into) {
  std::string text(value);
  if (std::count(text.begin(), text.end(), ',') == 1 && text.find('.') == std::string::npos) text[text.find(',')] = '.';
  double read = 0.0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, read, std::chars_format::general);
  const auto x = static_cast<float>(read);
  if (error != std::errc{} || stop != end || !std::isfinite(x) || x < o.low || x > o.high) return refusal(o, value);
  into = x;
  return no_error();
}

// A whole number within the option's range.
std::string read_whole_number(const NumberOption& o, std::string_view value, std::optional<int32_t>& into) {
  std::optional<float> read;
  const std::string why = read_number(o, value, read);
  if (!why.empty()) return why;
  if (*read != std::floor(*read)) return refusal(o, value);
  into = static_cast<int32_t>(*read);
  return no_error();
}

std::string read_departure(std::string_view value, std::optional<int32_t>& into) {
  into = parse_departure(value);
  if (into) return no_error();
  return "l'option --depart attend une heure HH:MM " + std::string(k_departure_range) + ", pas " + quoted(value);
}

constexpr OptionSpec k_options[] = {
    {"-p", k_power.long_name, k_power.value_name,
     "puissance du cycliste en watts, de 1 a 10000, pour chaque\n"
     "parcours, a la place de la question",
     [](CommandLine& line, std::string_view value) { return read_number(k_power, value, line.options.power_w); },
     k_power.range},
    {"", k_mass.long_name, k_mass.value_name,
     "masse du cycliste et du velo, de 20 a 300 kg\n"
     "(sans l'option: 81.5 kg, soit un poids de 800 N)",
     [](CommandLine& line, std::string_view value) { return read_number(k_mass, value, line.options.mass_kg); },
     k_mass.range},
    {"", k_crr.long_name, k_crr.value_name,
     "coefficient de resistance au roulement, de 0.001 a 0.05\n"
     "(sans l'option: 0.01)",
     [](CommandLine& line, std::string_view value) { return read_number(k_crr, value, line.options.crr); },
     k_crr.range},
    {"", k_cda.long_name, k_cda.value_name,
     "surface de trainee (SCx), de 0.1 a 1.0 m2\n"
     "(sans l'option: 0.327 m2, soit 0.2 N par (m/s)2)\n"
     "Avec --masse, --crr ou --cda, le bilan indique les valeurs\n"
     "retenues (celles du modele pour les autres).",
     [](CommandLine& line, std::string_view value) { return read_number(k_cda, value, line.options.cda_m2); },
     k_cda.range},
    {"", "--reference", "FICHIER",
     "sortie enregistree (GPX, FIT ou TCX, avec l'heure des\n"
     "points) dont\n"
     "apprendre le cycliste: sa puissance, et sa vitesse maxi en\n"
     "descente (voir plus bas); l'option peut etre repetee",
     [](CommandLine& line, std::string_view value) {
       line.options.references.emplace_back(value);
       return no_error();
     },
     "(un fichier GPX, FIT ou TCX)"},
    {"", k_v_max.long_name, k_v_max.value_name,
     "vitesse maxi en descente, de 10 a 120 km/h: le cycliste\n"
     "freine la ou la pente le lancerait plus vite et ne pedale\n"
     "plus sous -3 % (sans l'option ni --reference: il pedale\n"
     "a pleine puissance et ne freine jamais)",
     [](CommandLine& line, std::string_view value) { return read_number(k_v_max, value, line.options.v_max_kmh); },
     k_v_max.range},
    {"", k_v_max_common.long_name, k_v_max_common.value_name,
     "avec --reference: la vitesse en descente commune\n"
     "des cyclistes (32.9 km/h), dont la vitesse apprise est\n"
     "rapprochee quand la sortie a peu de descente freinee",
     [](CommandLine& line, std::string_view value) {
       return read_number(k_v_max_common, value, line.options.v_max_common_kmh);
     },
     k_v_max_common.range},
    {"", route_import::k_all_tracks_option, "",
     "lit toutes les traces d'un fichier GPX a la suite,\n"
     "comme un seul parcours (sans l'option: la premiere\n"
     "seulement); un ecart de plus de 1 km entre deux traces\n"
     "est signale et n'est pas parcouru",
     [](CommandLine& line, std::string_view) {
       line.options.all_tracks = true;
       return no_error();
     }},
    {"", "--plan", "",
     "ajoute au bilan le plan de la sortie: temps avec les\n"
     "arrets, nourriture, chaque montee et son temps (voir plus\n"
     "bas)",
     [](CommandLine& line, std::string_view) {
       line.options.plan = true;
       return no_error();
     }},
    {"", "--depart", "HH:MM",
     "heure de depart (8:30 ou 8h30): l'heure d'arrivee et celle\n"
     "du passage a chaque sommet; implique --plan",
     [](CommandLine& line, std::string_view value) { return read_departure(value, line.options.departure_min); },
     k_departure_range},
    {"", k_stops.long_name, k_stops.value_name,
     "minutes d'arret par heure de route, de 0 a 60 (sans\n"
     "l'option: apprises des sorties de reference, sinon\n"
     "aucune); implique --plan",
     [](CommandLine& line, std::string_view value) {
       return read_number(k_stops, value, line.options.stops_min_per_h);
     },
     k_stops.range},
    {"", k_days.long_name, k_days.value_name,
     "decoupe le parcours en N jours (2 a 60) de temps de route\n"
     "egaux; implique --plan",
     [](CommandLine& line, std::string_view value) { return read_whole_number(k_days, value, line.options.days); },
     k_days.range},
    {"", k_hours_per_day.long_name, k_hours_per_day.value_name,
     "decoupe le parcours en aussi peu de jours que possible de\n"
     "H heures de route au plus (1 a 24); implique --plan",
     [](CommandLine& line, std::string_view value) {
       return read_number(k_hours_per_day, value, line.options.hours_per_day);
     },
     k_hours_per_day.range},
    {"", "--chart", "",
     "dessine aussi la sortie dans NOM.svg, a ouvrir dans un\n"
     "navigateur: profil colore selon la pente, vitesse, marche",
     [](CommandLine& line, std::string_view) {
       line.options.chart = true;
       return no_error();
     }},
    {"", "--json", "",
     "au lieu du bilan, une ligne JSON par parcours (voir plus\n"
     "bas); demande les parcours en arguments, et -p ou\n"
     "--reference",
     [](CommandLine& line, std::string_view) {
       line.options.json = true;
       return no_error();
     }},
    {"-h", "--help", "", "affiche cette aide et quitte",
     [](CommandLine& line, std::string_view) {
       line.action = Action::help;
       return no_error();
     }},
    {"-V", "--version", "", "affiche la version et quitte",
     [](CommandLine& line, std::string_view) {
       line.action = Action::version;
       return no_error();
     }},
};

void refuse(CommandLine& line, const std::string& why) {
  line.action = Action::refuse;
  line.error = "ride_estimate: " + why + " (voir ride_estimate --help)";
}

// The option whose short name begins `arg` and takes a value ("-p200"), or
// null.
const OptionSpec* find_short_with_value(std::span<const OptionSpec> table, std::string_view arg) {
  if (arg.size() <= 2 || arg[0] != '-' || arg[1] == '-') return nullptr;
  const auto it = std::find_if(table.begin(), table.end(), [arg](const OptionSpec& o) {
    return !o.short_name.empty() && !o.value_name.empty() && arg.starts_with(o.short_name);
  });
  return it == table.end() ? nullptr : &*it;
}

const OptionSpec* find_option(std::span<const OptionSpec> table, std::string_view name) {
  const auto it = std::find_if(table.begin(), table.end(), [name](const OptionSpec& o) {
    return name == o.long_name || (!o.short_name.empty() && name == o.short_name);
  });
  return it == table.end() ? nullptr : &*it;
}

// "  -h, --help" or "      --masse KG": the left column of the help.
std::string option_label(const OptionSpec& o) {
  std::string label = o.short_name.empty() ? "      " : "  " + std::string(o.short_name) + ", ";
  label += o.long_name;
  if (!o.value_name.empty()) label += " " + std::string(o.value_name);
  return label;
}

}  // namespace

std::span<const OptionSpec> option_table() { return k_options; }

PowerSource power_source(const Options& options) {
  if (options.power_w) return PowerSource::command_line;
  return options.references.empty() ? PowerSource::question : PowerSource::reference;
}

CommandLine parse_command_line(std::span<const std::string_view> args, std::span<const OptionSpec> table) {
  CommandLine line;
  bool options_ended = false;  // after "--", every argument is a route
  for (std::size_t k = 0; k < args.size() && line.action == Action::run; ++k) {
    const std::string_view arg = args[k];
    if (options_ended || arg.size() < 2 || arg.front() != '-') {
      line.routes.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> attached;  // the value of "--name=value" or "-nvalue"
    const OptionSpec* option = nullptr;
    if (arg.starts_with("--")) {
      if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        attached = arg.substr(eq + 1);
      }
    } else if ((option = find_short_with_value(table, arg)) != nullptr) {
      attached = arg.substr(option->short_name.size());
    }
    if (option == nullptr) option = find_option(table, name);
    if (option == nullptr) {
      refuse(line, "option inconnue " + quoted(arg));
      break;
    }
    std::string_view value;
    if (option->value_name.empty()) {
      if (attached) {
        refuse(line, "l'option " + std::string(option->long_name) + " ne prend pas de valeur");
        break;
      }
    } else if (attached) {
      value = *attached;
    } else if (k + 1 < args.size()) {
      value = args[++k];
    } else {
      std::string why =
          "l'option " + std::string(option->long_name) + " attend une valeur " + std::string(option->value_name);
      if (!option->range.empty()) why += " " + std::string(option->range);
      refuse(line, why);
      break;
    }
    if (const std::string why = option->apply(line, value); !why.empty()) refuse(line, why);
  }
  if (line.action == Action::run && line.options.days && line.options.hours_per_day)
    refuse(line, "les options --jours et --heures-par-jour s'excluent: choisir l'une ou l'autre");
  // JSON lines are for programs: nothing may be asked, nor shown among them.
  if (line.action == Action::run && line.options.json &&
      (line.routes.empty() || power_source(line.options) == PowerSource::question))
    refuse(line, "l'option --json demande les parcours en arguments et la puissance (-p ou --reference)");
  return line;
}

std::string help_text() {
  std::string text =
      "Utilisation: ride_estimate [OPTION]... [PARCOURS.gpx|.fit|.tcx]...\n"
      "\n"
      "Estime une sortie a velo sur un parcours GPX avant de la faire: longueur,\n"
      "denivele positif, temps, energie depensee, energie pour la meme distance et\n"
      "pour 100 km sur le plat, et deux indices de difficulte, pour la puissance que\n"
      "le cycliste soutient. La sortie est simulee seconde par seconde (roulement,\n"
      "air, pente, et marche a pied la ou la pente est trop forte).\n"
      "\n"
      "Sans argument, le programme pose ses questions au clavier:\n"
      "  1. le nom du parcours: taper NOM pour le fichier NOM.gpx du dossier courant\n"
      "     (46 caracteres au plus), ou stop pour quitter;\n"
      "  2. la puissance du cycliste en watts, de 1 a 10000.\n"
      "Il affiche alors le bilan de la sortie, puis attend une touche suivie\n"
      "d'Entree pour quitter.\n"
      "\n"
      "Les deux indices du bilan comparent la sortie au plat, a la meme puissance:\n"
      "  Indice de difficulte: l'energie de la sortie divisee par celle de la meme\n"
      "    distance sur le plat. 1.00, aussi facile que le plat; 1.30, 30 % de\n"
      "    travail en plus (et de temps, a puissance constante) a cause des\n"
      "    montees et de la marche; sous 1, une sortie qui descend plus qu'elle ne\n"
      "    monte. Il dit combien le relief durcit chaque kilometre.\n"
      "  Indice depense energetique: l'energie de la sortie divisee par celle de\n"
      "    100 km sur le plat. 0.64, l'effort de 64 km sur le plat; 2.00, celui de\n"
      "    200 km. Il dit la taille de la sortie, relief et distance ensemble.\n"
      "\n"
      "Un parcours donne en argument (un chemin quelconque) remplace la premiere\n"
      "question, -p la seconde. Avec les deux, rien n'est demande ni lu au clavier,\n"
      "et le bilan se termine sans attendre de touche. Plusieurs parcours sont\n"
      "estimes l'un apres l'autre, chacun comme s'il etait seul (bilan, fichiers,\n"
      "graphique); un parcours refuse a son message et les suivants sont estimes.\n"
      "Sans -p, la puissance est demandee pour chaque parcours. Trois parcours:\n"
      "  ride_estimate -p 200 boucle.gpx ../col.gpx ~/gpx/coteaux.gpx\n"
      "\n"
      "Fichiers, dans le dossier courant (NOM: le nom du parcours sans dossier ni\n"
      "\".gpx\"; donne en argument, il est garde entier jusqu'a " +
      std::to_string(route_import::k_max_file_base_bytes) +
      " octets):\n"
      "  NOM.gpx   lu: le parcours, trace ou route GPX d'un site de parcours, d'un\n"
      "            telephone ou d'un GPS (les points sans altitude la recoivent de\n"
      "            leurs voisins; d'une sortie enregistree, avec l'heure de ses\n"
      "            points, les points GPS aberrants sont ecartes, voir plus bas);\n"
      "            en argument, aussi une sortie enregistree par un compteur ou une\n"
      "            montre, NOM.fit (FIT) ou NOM.tcx (TCX, export de Garmin Connect\n"
      "            ou de Strava), reconnue a son contenu\n"
      "  NOM.trk   ecrit: les points de la trace (longitude, latitude, altitude)\n"
      "  NOM.txt   ecrit: le detail de la sortie (temps, distance, vitesse, pente)\n"
      "  scratch   ecrit: le profil (distance, altitudes, pas, pente); il reste\n"
      "            verrouille jusqu'a la fin du dernier parcours\n"
      "  NOM.svg   ecrit avec --chart: le graphique de la sortie\n"
      "Les fichiers laisses par une sortie precedente sont repris et ne gardent que\n"
      "ce que la nouvelle y ecrit. Un seul calcul a la fois par dossier.\n"
      "\n"
      "Options:\n";
  // The descriptions start in one column; a label too long for it stands
  // on a line of its own.
  constexpr std::size_t column = 21;
  const auto add_entry = [&text](std::string label, std::string_view help) {
    if (label.size() + 2 > column) {
      text += label + "\n";
      label.clear();
    }
    for (;;) {
      const std::size_t end = std::min(help.find('\n'), help.size());
      text += label + std::string(column - label.size(), ' ') + std::string(help.substr(0, end)) + "\n";
      if (end == help.size()) break;
      help.remove_prefix(end + 1);
      label.clear();
    }
  };
  for (const OptionSpec& o : k_options) add_entry(option_label(o), o.help);
  add_entry("      --", "fin des options: ce qui suit est un parcours, meme -x.gpx");
  text +=
      "\n"
      "Avec --json, chaque parcours donne une ligne JSON (JSON Lines), dans l'ordre\n"
      "des parcours; les unites sont dans les noms: name (nom du parcours), file,\n"
      "power_w, distance_km, climb_m, time_s (secondes simulees), energy_kj,\n"
      "flat_energy_kj, flat_100km_kj, difficulty_index, energy_index, walking_km\n"
      "(distance a pied), points (points de la trace), mass_kg, crr, cda_m2 (les\n"
      "valeurs du cycliste retenues), detail_file, et chart_file avec --chart.\n"
      "Un parcours refuse donne {\"file\": ..., \"error\": \"le message\"}. La sortie\n"
      "standard ne porte que ces lignes. Par exemple, un tableau CSV avec jq:\n"
      "  ride_estimate -p 200 --json *.gpx | jq -r '[.file,.distance_km,.time_s]|@csv'\n"
      "Avec --reference ou --vmax s'y ajoutent v_max_kmh et, avec --reference,\n"
      "references (file, name, distance_km, climb_m, moving_time_s de chacune).\n"
      "\n"
      "Plan de la sortie (--plan, ou --depart, --arrets, --jours, --heures-par-jour):\n"
      "apres le bilan, le temps avec les arrets (minutes d'arret par heure de route,\n"
      "apprises des sorties de reference: temps total moins temps en mouvement,\n"
      "chaque arret compte pour 2 h au plus), l'heure d'arrivee, ce qu'il faut\n"
      "manger (1 kJ de travail, environ 1 kcal), chaque montee avec le temps du\n"
      "cycliste et l'heure au sommet, et les etapes d'un voyage de plusieurs jours.\n"
      "Une montee va d'un point bas a un sommet; une descente de moins de 10 m (ou\n"
      "de 5 % du denivele deja monte, si c'est plus) ne la termine pas. Elle est\n"
      "retenue si elle fait au moins 500 m, 3 % de moyenne et 8000 points\n"
      "(longueur en m x pente moyenne en %). Categorie selon les points: 4e des\n"
      "8000, 3e des 16000, 2e des 32000, 1re des 64000, HC des 80000. Par exemple:\n"
      "  ride_estimate -p 220 --depart 7:00 marmotte.gpx\n"
      "donne, apres le bilan (extrait):\n"
      "     Temps avec les arrets: 8 heures 20 minutes\n"
      "     Arrivee vers 15 h 20\n"
      "     A manger: environ 6600 kcal (1 kJ de travail, environ 1 kcal)\n"
      "      No   Debut  Long.  Denivele  Moy.  Maxi  Cat.   Temps  Sommet  Au sommet\n"
      "       6    98.4   18.0      1223   6.8  10.2    HC  1 h 28   116.4    13 h 04\n"
      "       7   165.8   12.3      1031   8.4  10.1    HC  1 h 11   178.0    15 h 20\n"
      "En JSON s'y ajoutent stops_min_per_h, elapsed_s, food_kcal, climbs\n"
      "(start_km, summit_km, length_km, gain_m, mean_pct, max_500m_pct, category\n"
      "\"4\" a \"1\" ou \"HC\", time_s, et summit_clock et summit_day avec --depart),\n"
      "departure, arrival et arrival_day (0 le jour meme) avec --depart, et days\n"
      "(start_km, end_km, distance_km, climb_m, time_s, arrival et arrival_day\n"
      "avec --depart) pour les etapes.\n"
      "\n"
      "Sortie de reference (--reference): une sortie deja faite, enregistree avec\n"
      "l'heure de ses points (telephone, compteur, montre). Avant les questions, le\n"
      "programme la lit comme un parcours, sans toucher aux fichiers du dossier,\n"
      "mesure son temps en mouvement et en apprend le cycliste:\n"
      "  - sa vitesse maxi en descente: celle qu'il tient sur les descentes de -3 %\n"
      "    ou plus ou la roue libre le lancerait plus vite, rapprochee de la vitesse\n"
      "    commune des cyclistes (32.9 km/h) quand il y en a peu (15 a 90 km/h; la\n"
      "    valeur commune sans descente freinee; pas de limite, 120 km/h, pour qui\n"
      "    ne freinait pas au-dela de 50 km/h);\n"
      "  - sa puissance: celle avec laquelle la simulation de la sortie, avec cette\n"
      "    vitesse maxi, prend son temps en mouvement (a 0.1 % pres).\n"
      "La puissance n'est alors pas demandee. Avec ce cycliste, le pedalage faiblit\n"
      "de 0 a -3 % et cesse au-dela. Un bloc affiche la sortie (longueur, denivele,\n"
      "temps en mouvement), les valeurs apprises et les options qui les redonnent\n"
      "sans la sortie (--puissance et --vmax). Une valeur donnee en option n'est\n"
      "pas apprise. Plusieurs sorties de reference sont apprises ensemble.\n"
      "Temps en mouvement: la distance d'un point au suivant est mesuree sur les\n"
      "positions du fichier. Un pas parcouru a 0.5 m/s ou plus compte sa duree, un\n"
      "pas plus lent (arret) ou dont l'heure ne change pas ne compte rien, sauf si\n"
      "tous les 5 s autour de lui sont parcourus a 0.5 m/s ou plus (une position\n"
      "repetee entre deux mises a jour n'est pas un arret). Un pas a plus de\n"
      "30 m/s est un trou de l'enregistrement: sa distance compte a la\n"
      "vitesse roulee dans les 5 minutes autour. Une heure illisible, ou qui recule,\n"
      "ne compte pas; son point ajoute seulement sa distance. Un point GPS aberrant\n"
      "(un saut d'ou la trace revient) est ecarte. Une sortie qu'aucun cycliste n'a\n"
      "roulee (plus de 60 km/h de moyenne, un moteur, une vitesse constante de\n"
      "calculateur d'itineraire ou ses heures a la milliseconde sans un arret,\n"
      "une allure de marche) est refusee, comme une\n"
      "puissance apprise sous 40 W ou a plus du double (ou moins de la moitie) de\n"
      "celle que demandent les vitesses de la sortie sur le plat.\n"
      "\n"
      "Code de retour:\n"
      "  0      sortie estimee (pour chaque parcours), ou stop tape a la premiere\n"
      "         question\n"
      "  1      parcours ou sortie de reference inutilisable (le message est a\n"
      "         l'ecran); avec plusieurs parcours, au moins un\n"
      "  2      option incorrecte, ou erreur d'entree/sortie (fichier impossible a\n"
      "         creer, disque plein, fin de la saisie...): une ligne sur la sortie\n"
      "         d'erreur\n"
      "  128+n  arret par le signal n (130 pour Ctrl-C); les fichiers sont fermes\n";
  return text;
}

std::string version_text() { return "ride_estimate " RIDE_ESTIMATE_VERSION "\n"; }

void run_command_line(const CommandLine& line) {
  switch (line.action) {
    case Action::help:
      write_lines(k_screen_unit, help_text());
      return;
    case Action::version:
      write_lines(k_screen_unit, version_text());
      return;
    case Action::refuse:
      throw rt::FatalError(line.error);
    case Action::run:
      ride_main(line.options, line.routes);
      return;
  }
}

}  // namespace ride

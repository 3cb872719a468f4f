#pragma once

// The months as the notes table holds them, one row each, on every engine.
namespace Banco {
inline constexpr const char *MesesGravados[] = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                                                "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
}

#pragma once

#include "ambiente.h"

// A desktop keyring of the tests' own: gnome-keyring-daemon, unlocked, on a private session bus that
// starts nothing by itself, all in a temporary folder.
namespace Chaveiro {

// Runs this program again with the same arguments, inside that keyring, and ends with its exit status
// once the keyring and then the bus are stopped (each waited for) and the folder is removed. A process
// dropped from a session bus while it holds a connection to it is ended, so the bus has to outlive the
// tests' process. Returns at once in the process that runs inside.
void entrar(char **argv);

} // namespace Chaveiro

#define LUMARO_TEST_MAIN_COM_CHAVEIRO(Classe)                                                      \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        Chaveiro::entrar(argv);                                                                    \
        return Ambiente::rodarTestes<Classe>(argc, argv);                                          \
    }

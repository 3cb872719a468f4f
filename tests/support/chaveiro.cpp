#include "chaveiro.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace Chaveiro {

namespace {

const char *const Dentro = "LUMARO_CHAVEIRO_DE_TESTE";

// The bus takes no service files, so a call to a name nobody owns fails instead of starting the real
// daemon on the person's home. The keyring's password is on stdin of --unlock, which makes a new
// default collection with it in the fresh folder. The daemon forks off on its own and exits some time
// after the bus is gone, so it is stopped and waited for before the folder goes.
const char *const Roteiro = R"(
set -u
marca=$1
shift
pasta=$(mktemp -d) || exit 1
cat > "$pasta/barramento.conf" <<FIM
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$pasta</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
FIM
chaveiro=
barramento=
parar() {
    if [ -n "$chaveiro" ]; then
        kill "$chaveiro" 2>/dev/null
        while kill -0 "$chaveiro" 2>/dev/null; do sleep 0.05; done
    fi
    if [ -n "$barramento" ]; then
        kill "$barramento" 2>/dev/null
        wait "$barramento" 2>/dev/null
    fi
    rm -rf "$pasta"
}
falhar() {
    echo "keyring for the tests: $1" >&2
    parar
    exit 1
}
trap 'parar; exit 130' INT TERM

dbus-daemon --config-file="$pasta/barramento.conf" --nofork --print-address=3 3>"$pasta/endereco" 2>/dev/null &
barramento=$!
until [ -s "$pasta/endereco" ]; do
    kill -0 "$barramento" 2>/dev/null || falhar "dbus-daemon did not start"
    sleep 0.01
done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$pasta/endereco")
export DBUS_SESSION_BUS_ADDRESS
unset DISPLAY

mkdir -m 700 "$pasta/execucao"
printf '%s' chaveiro-de-teste | HOME="$pasta" XDG_DATA_HOME="$pasta/dados" XDG_CONFIG_HOME="$pasta/config" \
    XDG_CACHE_HOME="$pasta/cache" XDG_RUNTIME_DIR="$pasta/execucao" \
    gnome-keyring-daemon --unlock --components=secrets >/dev/null || falhar "gnome-keyring-daemon did not start"
dono() {
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m "org.freedesktop.DBus.$1" \
        org.freedesktop.secrets 2>/dev/null
}
vezes=0
until dono NameHasOwner | grep -q true; do
    vezes=$((vezes + 1))
    [ "$vezes" -le 500 ] || falhar "org.freedesktop.secrets did not come on the bus"
    sleep 0.02
done
chaveiro=$(dono GetConnectionUnixProcessID | awk '{print $2}' | tr -dc 0-9)
[ -n "$chaveiro" ] || falhar "no process id for org.freedesktop.secrets"

env "$marca=1" "$@"
codigo=$?
parar
exit "$codigo"
)";

} // namespace

void entrar(char **argv)
{
    if (std::getenv(Dentro))
        return;
    std::error_code erro;
    const std::string programa = std::filesystem::read_symlink("/proc/self/exe", erro).string();
    if (erro) {
        std::fprintf(stderr, "keyring for the tests: /proc/self/exe: %s\n", erro.message().c_str());
        std::exit(1);
    }
    std::vector<char *> argumentos = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"),
                                      const_cast<char *>(Roteiro), const_cast<char *>("chaveiro"),
                                      const_cast<char *>(Dentro), const_cast<char *>(programa.c_str())};
    for (char **a = argv + 1; *a; ++a)
        argumentos.push_back(*a);
    argumentos.push_back(nullptr);
    execv("/bin/sh", argumentos.data());
    std::perror("keyring for the tests: /bin/sh");
    std::exit(1);
}

} // namespace Chaveiro

/*
 * Opens a file, judges it by its descriptor and puts a refusal into words. abrirComum hands the
 * descriptor to the caller's QFile only after the type and size checks pass. The Abertura it
 * returns is what descricao turns into text.
 */
#include "arquivos.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Arquivos {

Abertura abrirComum(QFile &arquivo, const QString &caminho, qint64 limite)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // A path that runs through a plain file (ENOTDIR) counts as not found; a denied permission
    // gives Ilegivel.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Abertura::NaoEncontrado : Abertura::Ilegivel;
    struct stat dados;
    Abertura resultado = Abertura::Aberto;
    // With `limite` 10, a file of 10 bytes opens and one of 11 is Grande.
    if (::fstat(fd, &dados) != 0)
        resultado = Abertura::Ilegivel;
    else if (!S_ISREG(dados.st_mode))
        resultado = Abertura::NaoComum;
    else if (dados.st_size > limite)
        resultado = Abertura::Grande;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0
             || !arquivo.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        resultado = Abertura::Ilegivel;
    // Until `arquivo` opens, the descriptor is ours to close; afterwards AutoCloseHandle leaves
    // that to QFile.
    if (resultado != Abertura::Aberto && !arquivo.isOpen())
        ::close(fd);
    return resultado;
}

QString descricao(Abertura abertura)
{
    switch (abertura) {
    case Abertura::Aberto:
        break;
    case Abertura::NaoEncontrado:
        return QStringLiteral("o arquivo não foi encontrado.");
    case Abertura::NaoComum:
        return QStringLiteral("não é um arquivo comum.");
    case Abertura::Grande:
        return QStringLiteral("o arquivo é grande demais.");
    case Abertura::Ilegivel:
        return QStringLiteral("não foi possível ler o arquivo.");
    }
    // Reached for Aberto, which has no failure to describe.
    return {};
}

} // namespace Arquivos

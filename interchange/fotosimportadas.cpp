#include "fotosimportadas.h"

#include "fotos.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace {

constexpr qint64 LimiteFoto = 10 * 1024 * 1024;

// Whether the clean absolute path `caminho` lies inside the folder `pasta`.
bool dentroDe(const QString &caminho, const QString &pasta)
{
    return !pasta.isEmpty() && caminho.size() > pasta.size() && caminho.startsWith(pasta)
           && (pasta.endsWith(u'/') || caminho[pasta.size()] == u'/');
}

} // namespace

QByteArray lerFoto(const QString &local, QByteArray &formato, mode_t *modo)
{
    const QByteArray dados = Banco::lerFoto(local, LimiteFoto, modo);
    QBuffer buffer;
    buffer.setData(dados);
    buffer.open(QIODevice::ReadOnly);
    QImageReader leitor(&buffer);
    if (dados.isEmpty() || !leitor.canRead())
        return {};
    formato = leitor.format() == "jpg" ? QByteArray("jpeg") : leitor.format();
    return dados;
}

PastaImportada::PastaImportada(const QString &arquivo)
{
    if (!arquivo.isEmpty()) {
        const QFileInfo info(arquivo);
        nomeada = QDir::cleanPath(info.absolutePath());
        real = info.canonicalPath();
    }
}

QByteArray PastaImportada::lerLigada(const QString &ligada, mode_t &modo) const
{
    const QString caminho = QDir::cleanPath(ligada);
    // Judged by the name first: nothing outside the folder is looked at, not even its links.
    if (real.isEmpty() || (!dentroDe(caminho, nomeada) && !dentroDe(caminho, real)))
        return {};
    // A link inside that leads out is refused; what is opened is the file the link led to.
    const QString resolvido = QFileInfo(caminho).canonicalFilePath();
    QByteArray formato;
    return dentroDe(resolvido, real) ? lerFoto(resolvido, formato, &modo) : QByteArray();
}

QString nomeDaFoto(const QByteArray &foto)
{
    if (foto.isEmpty() || foto.size() > LimiteFoto)
        return {};
    QBuffer dados;
    dados.setData(foto);
    dados.open(QIODevice::ReadOnly);
    QImageReader leitor(&dados);
    const QByteArray formato = leitor.format();
    static const QList<QByteArray> aceitos = {"jpeg", "jpg", "png", "gif", "bmp", "webp"};
    if (!leitor.canRead() || !aceitos.contains(formato) || !leitor.size().isValid())
        return {};
    const QString extensao = formato == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(formato);
    return QString::fromLatin1(QCryptographicHash::hash(foto, QCryptographicHash::Sha256).toHex().left(32)) + u'.'
           + extensao;
}

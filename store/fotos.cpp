/*
 * Keeps the pictures of an import and reads them back by the reference a contact holds. On a file
 * database they go straight into the folder; on a server they wait in a temporary directory until
 * gravar() inserts them in the table foto. The reference is a path or a prefixed name, and
 * lerFoto() picks the source by that prefix. The calls go guardar(), then gravar() inside the
 * write, then manter(); without the last, the destructor removes the files written to the folder.
 */
#include "fotos.h"

#include "arquivos.h"
#include "banco.h"
#include "motor.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// How `local` names a picture kept in the agenda: no path of a file reads so.
const QString NoBanco = QStringLiteral("lumaro:foto/");

// Writes `dados` to the new file `caminho`, with no permission that `modoMaximo` lacks.
bool gravarArquivo(const QString &caminho, const QByteArray &dados, mode_t modoMaximo)
{
    // The permissions are narrowed before the first byte and before commit() gives the file its
    // final name, so the picture never shows there with wider ones. A mode of 0644 with a
    // `modoMaximo` of 0600 gives 0600. When a step fails, nothing is committed and `caminho` is
    // left as it was.
    QSaveFile arquivo(caminho);
    struct stat estado;
    return arquivo.open(QIODevice::WriteOnly) && ::fstat(arquivo.handle(), &estado) == 0
           && ::fchmod(arquivo.handle(), estado.st_mode & modoMaximo & 0777) == 0
           && arquivo.write(dados) == dados.size() && arquivo.commit();
}

} // namespace

namespace Banco {

FotosImportadas::FotosImportadas(QString pasta) : m_pasta(std::move(pasta))
{
    // Decided once: from here on, a non-null m_espera is what tells the other methods that the
    // pictures go to a server.
    if (const QSqlDatabase db = Conexao(); db.isOpen() && motorDe(db).ehServidor())
        m_espera = std::make_unique<QTemporaryDir>();
}

FotosImportadas::~FotosImportadas()
{
    // The waiting pictures go with their folder.
    if (m_mantidas || m_espera)
        return;
    for (const QString &caminho : std::as_const(m_gravadas))
        QFile::remove(caminho);
    // rmdir takes only an empty folder, so one that has since received other files stays.
    if (m_criouPasta)
        QDir().rmdir(m_pasta);
}

QString FotosImportadas::guardar(const QByteArray &dados, const QString &nome, mode_t modoMaximo)
{
    if (m_espera) {
        const QString caminho = m_espera->filePath(nome);
        if (!m_espera->isValid() || (!QFileInfo(caminho).isFile() && !gravarArquivo(caminho, dados, modoMaximo)))
            return {};
        // Here the list holds bare names, and a name may come in twice; in the folder branch it
        // holds full paths.
        m_gravadas << nome;
        return NoBanco + nome;
    }
    const QString caminho = m_pasta + u'/' + nome;
    // Returns without listing the path, so the destructor never deletes a picture that was there
    // before.
    if (QFileInfo(caminho).isFile())
        return caminho;
    if (!QFileInfo(m_pasta).isDir()) {
        if (!QDir().mkpath(m_pasta))
            return {};
        m_criouPasta = true;
    }
    if (!gravarArquivo(caminho, dados, modoMaximo))
        return {};
    m_gravadas << caminho;
    return caminho;
}

bool FotosImportadas::gravar(QSqlDatabase &db, QString &erro)
{
    if (!m_espera)
        return true;
    // The same picture twice, or one another import kept, is the same bytes under the same name.
    Comando incluir(db, QStringLiteral("INSERT INTO foto (nome, dados) VALUES (?, ?) ON CONFLICT (nome) DO NOTHING"));
    if (!incluir.valido()) {
        erro = incluir.descricao();
        return false;
    }
    for (const QString &nome : std::as_const(m_gravadas)) {
        QFile arquivo(m_espera->filePath(nome));
        if (!arquivo.open(QIODevice::ReadOnly)) {
            erro = QStringLiteral("não foi possível ler a foto %1: %2").arg(arquivo.fileName(), arquivo.errorString());
            return false;
        }
        // Both buffers must outlive executar(), because the values are bound from them and not
        // necessarily copied.
        const QByteArray nomeUtf8 = nome.toUtf8();
        const QByteArray dados = arquivo.readAll();
        incluir.texto(1, nomeUtf8);
        incluir.blob(2, dados);
        if (!incluir.executar(erro))
            return false;
    }
    return true;
}

QByteArray lerFoto(const QString &local, qint64 limite, mode_t *modo)
{
    if (local.startsWith(NoBanco)) {
        QSqlQuery consulta(Conexao());
        consulta.prepare(QStringLiteral("SELECT dados FROM foto WHERE nome = ?"));
        consulta.addBindValue(local.mid(NoBanco.size()));
        if (!consulta.exec() || !consulta.next())
            return {};
        const QByteArray dados = consulta.value(0).toByteArray();
        // A picture over the limit gives nothing rather than a cut one; `modo` stays untouched for
        // a picture from the database.
        return dados.size() > limite ? QByteArray() : dados;
    }
    QFile arquivo;
    if (local.isEmpty() || Arquivos::abrirComum(arquivo, local, limite) != Arquivos::Abertura::Aberto)
        return {};
    struct stat estado;
    if (::fstat(arquivo.handle(), &estado) != 0)
        return {};
    if (modo)
        *modo = estado.st_mode & 0777;
    // Read within the limit: the file may have grown since it was opened.
    const QByteArray dados = arquivo.read(limite + 1);
    // One byte beyond the limit was asked for: with a limit of 1000, getting 1001 bytes shows the
    // file is too big, while exactly 1000 pass.
    return dados.size() > limite ? QByteArray() : dados;
}

} // namespace Banco

#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <memory>

class QTemporaryDir;

namespace Banco {

// The pictures an import brings in, kept where the agenda's other users see them: in a folder beside a
// database file, and in the agenda itself on a server, which shares no folder with them. The caller
// names each after its content, so that importing it again reuses it. Unless kept, they are gone
// again when this ends: a cancelled or failed import leaves nothing behind, though a picture that was
// there before stays.
class FotosImportadas
{
public:
    // `pasta`: the folder beside the database file of the shared connection, which is looked at here.
    explicit FotosImportadas(QString pasta);
    ~FotosImportadas();
    FotosImportadas(const FotosImportadas &) = delete;
    FotosImportadas &operator=(const FotosImportadas &) = delete;

    // What a contact's `local` holds for the picture `dados` named `nome`; "" when it cannot be kept.
    // What is kept has no permission that `modoMaximo` lacks. One thread at a time, any thread.
    QString guardar(const QByteArray &dados, const QString &nome, mode_t modoMaximo = 0777);
    // Inside the import's write on `db`: the pictures bound for the agenda go into it.
    bool gravar(QSqlDatabase &db, QString &erro);
    // The import went through: what it kept stays.
    void manter() { m_mantidas = true; }

private:
    QString m_pasta;
    // On a server: where the pictures wait for the write.
    std::unique_ptr<QTemporaryDir> m_espera;
    QStringList m_gravadas;
    bool m_criouPasta = false;
    bool m_mantidas = false;
};

// The bytes of the picture a contact's `local` names, at most `limite` of them: a regular file, or one
// an import kept in the agenda of the shared connection; empty when none can be read. `modo` receives
// a file's permission bits.
QByteArray lerFoto(const QString &local, qint64 limite, mode_t *modo = nullptr);

} // namespace Banco

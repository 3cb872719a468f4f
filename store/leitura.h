#pragma once

// The engines' readers behind Leitura; nothing above the store includes this.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QUtf8StringView>
#include <QVariantList>

#include <memory>

class LeituraMotor
{
public:
    virtual ~LeituraMotor() = default;
    // The next row; false at the end, and on a failure, which `erro` then describes.
    virtual bool proxima(QSqlError &erro) = 0;
    virtual int colunas() const = 0;
    virtual QString nome(int coluna) const = 0;
    // Valid until the next row; empty for NULL.
    virtual QUtf8StringView texto(int coluna) const = 0;
    virtual qint64 inteiro(int coluna) const = 0;
};

namespace Sqlite {
// Null when the statement cannot be prepared.
std::unique_ptr<LeituraMotor> novaLeitura(const QSqlDatabase &db, const QString &sql, const QVariantList &valores);
}

namespace Postgres {
// A failure to start the query is told by the first proxima().
std::unique_ptr<LeituraMotor> novaLeitura(const QSqlDatabase &db, const QString &sql, const QVariantList &valores);
// `sql` with each `?` outside quotes numbered $1, $2, … as the server's statements take them.
QString numerarMarcadores(const QString &sql);
}

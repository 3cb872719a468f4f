/*
 * Takes a contact file through the program's own import and reads back what was stored, so tests
 * can compare rows and pictures. importar() works on the program's shared connection, while the
 * row helpers query through Ambiente, which reaches either the local file or the server.
 */
#include "contatosimportados.h"

#include "ambiente.h"
#include "conexao.h"
#include "fotos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

QString fixture(const char *nome)
{
    return QStringLiteral(PASTA_FIXTURES "/") + QString::fromUtf8(nome);
}

QByteArray fotoGuardada(const QString &local, const QString &fotos)
{
    // The folders are compared as text, so `fotos` must be absolute and without a final slash:
    // /t/fotos/a.png matches /t/fotos, not /t/fotos/.
    const bool compartilhada = Ambiente::noServidor() ? !QFileInfo::exists(local) : QFileInfo(local).absolutePath() == fotos;
    return compartilhada ? Banco::lerFoto(local, SemLimite) : QByteArray();
}

QStringList fotosGuardadas(const QString &fotos)
{
    return Ambiente::noServidor() ? Ambiente::lerColuna(QStringLiteral("SELECT nome FROM foto ORDER BY nome"))
                                  : QDir(fotos).entryList(QDir::Files);
}

void gravarArquivo(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        qFatal("cannot write %s", qPrintable(caminho));
}

QStringList linhasGravadas(bool comLocal)
{
    QSqlQuery q(Ambiente::arquivo());
    // `local` stays last because leaving it out means stopping one column early, 16 of 17; email
    // orders contacts of equal name.
    q.exec(QStringLiteral("SELECT nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro, endereco, tel, tel2,"
                          " cel, email, site, adicionais, local FROM agenda ORDER BY nome, email"));
    QStringList linhas;
    while (q.next()) {
        QStringList campos;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count() - (comLocal ? 0 : 1); ++i)
            campos << r.fieldName(i) + u'=' + r.value(i).toString();
        linhas << campos.join(u'|');
    }
    return linhas;
}

QString valor(const QString &nome, const char *coluna)
{
    // A column name cannot be bound, so it goes into the text. NULL and empty both return an empty
    // string.
    return Ambiente::ler(QStringLiteral("SELECT %1 FROM agenda WHERE nome = ?").arg(QString::fromLatin1(coluna)), {nome})
        .toString();
}

ResultadoImportacao importar(const QString &caminho, const QString &fotos)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(caminho));
    ConectarBanco();
    return importarArquivo(f, caminho, fotos);
}

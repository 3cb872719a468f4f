#pragma once

// Another program saving into a database file, for the tests of shared use: it runs lumaro-gravador
// (support/gravador.cpp) beside the test program.

#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <functional>

// The full counts of the shared-use and crash tests when LUMARO_CARGA_COMPLETA is set; fewer by default.
inline int carga(int completa, int reduzida)
{
    return qEnvironmentVariableIsSet("LUMARO_CARGA_COMPLETA") ? completa : reduzida;
}

// Another program saving into `caminho` through Banco, with settings of its own.
class Gravador
{
public:
    Gravador(const QString &caminho, int gravacoes, const QString &id, const QString &config)
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), config + u'/' + id);
        m_processo.setProcessEnvironment(ambiente);
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start(QCoreApplication::applicationDirPath() + QStringLiteral("/lumaro-gravador"),
                         {caminho, QString::number(gravacoes), id});
    }
    ~Gravador()
    {
        m_processo.kill();
        m_processo.waitForFinished();
    }
    Gravador(const Gravador &) = delete;
    Gravador &operator=(const Gravador &) = delete;

    // Waits for the next acknowledged save; false when the program ended instead.
    bool esperarLinha()
    {
        while (!m_processo.canReadLine())
            if (!m_processo.waitForReadyRead(30000))
                return m_processo.canReadLine();
        m_linhas << QString::fromUtf8(m_processo.readLine()).trimmed();
        return true;
    }
    void matar()
    {
        m_processo.kill();
        m_processo.waitForFinished();
        lerResto();
    }
    bool terminar()
    {
        const bool terminou = m_processo.waitForFinished(120000);
        lerResto();
        return terminou && m_processo.exitStatus() == QProcess::NormalExit && m_processo.exitCode() == 0;
    }
    const QStringList &linhas() const { return m_linhas; }

private:
    void lerResto()
    {
        for (const QByteArray &linha : m_processo.readAllStandardOutput().split('\n'))
            if (!linha.isEmpty())
                m_linhas << QString::fromUtf8(linha);
    }

    QProcess m_processo;
    QStringList m_linhas;
};

// Every acknowledged save of `linhas` (what the programs printed) is in the database once, and each
// contact holds its last acknowledged edit or, after a kill or a lost answer (`morto`), an edit made
// after it that was committed but not yet acknowledged. `ler` gives the first column of a query's rows.
inline void conferirGravacoes(const QStringList &linhas, bool morto, const std::function<QStringList(const QString &sql)> &ler)
{
    QHash<QString, QString> edicoes;
    int contatos = 0;
    for (const QString &linha : linhas) {
        const QStringList partes = linha.split(u' ');
        QVERIFY2(partes.first() != QLatin1String("erro"), qPrintable(linha));
        if (partes.first() == QLatin1String("contato")) {
            ++contatos;
            QCOMPARE(ler(QStringLiteral("select count(*) from agenda where nome = '%1'").arg(partes[1])), QStringList({"1"}));
        } else if (partes.first() == QLatin1String("compromisso")) {
            QCOMPARE(ler(QStringLiteral("select count(*) from compromisso where Titulo = '%1'").arg(partes[1])),
                     QStringList({"1"}));
        } else {
            QCOMPARE(partes.first(), QStringLiteral("edicao"));
            edicoes.insert(partes[1], partes[2]);
        }
    }
    auto numero = [](const QString &marca) { return marca.section(u'-', 1).toInt(); };
    for (auto it = edicoes.cbegin(); it != edicoes.cend(); ++it) {
        const QString cidade = ler(QStringLiteral("select cidade from agenda where nome = '%1'").arg(it.key())).value(0);
        if (morto)
            QVERIFY2(cidade.section(u'-', 0, 0) == it.value().section(u'-', 0, 0) && numero(cidade) >= numero(it.value()),
                     qPrintable(it.key() + u' ' + cidade + u' ' + it.value()));
        else
            QCOMPARE(cidade, it.value());
    }
    if (!morto)
        QCOMPARE(ler(QStringLiteral("select count(*) from agenda")), QStringList({QString::number(contatos)}));
    QCOMPARE(ler(QStringLiteral("select count(*) from agenda where ordem_nome is null or chave_grupo is null")),
             QStringList({"0"}));
}

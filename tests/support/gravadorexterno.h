#pragma once

// Another program saving into a database file, for the tests of shared use: it runs lumaro-gravador
// (support/gravador.cpp) beside the test program.

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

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

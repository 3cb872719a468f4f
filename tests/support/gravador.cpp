// lumaro-gravador FILE SAVES ID: saves through Banco as the program does (a new connection per save),
// adding contacts, editing them and adding appointments, and prints one line per committed save:
//   contato TAG | edicao CONTACT TAG | compromisso TAG
// Any failure, or any message box that would have reached the person, ends it with "erro ..." and 1.
// FILE "servidor:HOST|PORT|DATABASE|ROLE" saves on that server instead (the password from libpq's
// PGPASSWORD), and a save that fails is pressed again, as a person does while the server restarts,
// for up to half a minute.
#include "plataformafalsa.h"

#include "conexao.h"
#include "configuracoes.h"

#include <QApplication>
#include <QThread>

#include <cstdio>

namespace {

void escrever(const QString &linha)
{
    std::fputs(qPrintable(linha + u'\n'), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setOrganizationName(Configuracoes::Aplicacao);
    app.setApplicationName(Configuracoes::Aplicacao);
    if (argc != 4) {
        std::fprintf(stderr, "uso: lumaro-gravador ARQUIVO GRAVACOES ID\n");
        return 2;
    }
    const QString caminho = QString::fromLocal8Bit(argv[1]);
    const int gravacoes = QString::fromLocal8Bit(argv[2]).toInt();
    const QString id = QString::fromLocal8Bit(argv[3]);

    PlataformaFalsa plataforma;
    const bool servidor = caminho.startsWith(QLatin1String("servidor:"));
    if (servidor) {
        const QStringList partes = caminho.mid(9).split(u'|');
        Configuracoes::gravar(Configuracoes::BancoServidor, QStringLiteral("1"));
        Configuracoes::gravar(Configuracoes::ServidorEndereco, partes.value(0));
        Configuracoes::gravar(Configuracoes::ServidorPorta, partes.value(1));
        Configuracoes::gravar(Configuracoes::ServidorBanco, partes.value(2));
        Configuracoes::gravar(Configuracoes::ServidorUsuario, partes.value(3));
    } else {
        Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("1"));
        Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    }

    QString ultimoContato;
    for (int i = 0; i < gravacoes; ++i) {
        const QString marca = QStringLiteral("p%1-%2").arg(id).arg(i);
        QString erro;
        QString aviso;
        bool ok = false;
        for (int vez = 0; !ok && vez < (servidor ? 300 : 1); ++vez) {
            if (vez > 0)
                QThread::msleep(100);
            plataforma.mensagens.clear();
            ConectarBanco();
            int linhas = 0;
            if (i % 3 == 0 || ultimoContato.isEmpty()) {
                ok = Banco::gravar(QStringLiteral("INSERT INTO agenda (nome, grupo, tipo, cidade) VALUES (?, ' ', 'f', ' ')"),
                                   {marca}, &erro);
                aviso = QStringLiteral("contato ") + marca;
            } else if (i % 3 == 1) {
                ok = Banco::gravar(QStringLiteral("UPDATE agenda SET cidade = ? WHERE nome = ?"), {marca, ultimoContato},
                                   &erro, &linhas)
                     && linhas == 1;
                aviso = QStringLiteral("edicao %1 %2").arg(ultimoContato, marca);
            } else {
                ok = Banco::gravar(QStringLiteral("INSERT INTO compromisso (Data, hora, Titulo, local, descricao, uid)"
                                                  " VALUES ('2026/12/31', '10:00 ', ?, ' ', ' ', ?)"),
                                   {marca, Banco::novoUid()}, &erro);
                aviso = QStringLiteral("compromisso ") + marca;
            }
            ok = ok && plataforma.mensagens.isEmpty();
        }
        if (!plataforma.mensagens.isEmpty()) {
            escrever(QStringLiteral("erro mensagem: ") + plataforma.mensagens.first().texto);
            return 1;
        }
        if (!ok) {
            escrever(QStringLiteral("erro ") + marca + QStringLiteral(": ") + erro);
            return 1;
        }
        if (aviso.startsWith(QLatin1String("contato ")))
            ultimoContato = marca;
        escrever(aviso);
    }
    return 0;
}

#include "plataformafalsa.h"

PlataformaFalsa::PlataformaFalsa()
{
    Plataforma::instalar(this);
}

PlataformaFalsa::~PlataformaFalsa()
{
    Plataforma::instalar(nullptr);
}

QMessageBox::StandardButton PlataformaFalsa::mensagem(QWidget *, const QString &texto, const QString &titulo,
                                                      QMessageBox::Icon icone, QMessageBox::StandardButtons botoes)
{
    mensagens.append({texto, titulo, icone, botoes});
    if (aoMostrarMensagem)
        aoMostrarMensagem(mensagens.last());
    if (!respostas.isEmpty())
        return respostas.dequeue();
    for (unsigned bit = 1; bit; bit <<= 1)
        if (botoes.testFlag(QMessageBox::StandardButton(bit)))
            return QMessageBox::StandardButton(bit);
    return QMessageBox::NoButton;
}

QString PlataformaFalsa::entrada(QWidget *, const QString &pergunta, const QString &titulo, const QString &proposto)
{
    dialogos.append({QStringLiteral("entrada"), titulo, pergunta, proposto});
    return textos.isEmpty() ? QString() : textos.dequeue();
}

QString PlataformaFalsa::arquivoAbrir(QWidget *, const QString &titulo, const QString &filtro, const QString &nome)
{
    dialogos.append({QStringLiteral("abrir"), titulo, filtro, nome});
    return textos.isEmpty() ? QString() : textos.dequeue();
}

QString PlataformaFalsa::arquivoSalvar(QWidget *, const QString &titulo, const QString &filtro, const QString &nome)
{
    dialogos.append({QStringLiteral("salvar"), titulo, filtro, nome});
    return textos.isEmpty() ? QString() : textos.dequeue();
}

bool PlataformaFalsa::abrirEndereco(const QUrl &endereco)
{
    enderecos.append(endereco);
    return abrirFunciona;
}

bool PlataformaFalsa::iniciarPrograma(const QStringList &candidatos)
{
    programas.append(candidatos);
    return false;
}

void PlataformaFalsa::bipe()
{
    ++bipes;
}

QDateTime PlataformaFalsa::agora()
{
    return relogio;
}

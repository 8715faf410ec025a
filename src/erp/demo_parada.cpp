// Demo plant: stop categories with their reasons, and a five-minute idle time before a
// workstation's stop opens by itself.
#include "erp/demo.h"

ERP_DEMO_STEP(73_paradas)
{
    auto& s = ctx.s;
    const struct {
        int id;
        const char* descricao;
        std::initializer_list<const char*> motivos;
    } categorias[] = {
        {1, "Manutenção", {"Quebra da serra de fita", "Esteira travada", "Falha na balança", "Troca de faca"}},
        {2, "Matéria-prima", {"Câmara sem carcaças", "Aguardando liberação da qualidade"}},
        {3, "Pessoal", {"Intervalo", "Ginástica laboral", "Troca de turno"}},
        {4, "Limpeza", {"Higienização da linha", "Limpeza de piso"}},
        {5, "Embalagem", {"Falta de caixas", "Etiquetadora sem papel"}},
    };
    int motivo = 1;
    for (const auto& c : categorias) {
        s.execute("INSERT INTO VORKA_PCP.CATEGORIA_PARADA (ID_CATEGORIA_PARADA, DESCRICAO) VALUES (:ID, :D)",
                  {{"ID", c.id}, {"D", QString::fromUtf8(c.descricao)}});
        for (const char* m : c.motivos)
            s.execute("INSERT INTO VORKA_PCP.CATEGORIA_PARADA_MOTIVO (ID_CATEGORIA_PARADA_MOTIVO, ID_CATEGORIA_PARADA,"
                      " DESCRICAO) VALUES (:ID, :C, :D)",
                      {{"ID", c.id * 100 + motivo++}, {"C", c.id}, {"D", QString::fromUtf8(m)}});
    }
    s.execute("UPDATE VORKA_PCP.PARAMETROS SET TEMPO_OCIOSO_CTRL_PARADAS = 5");
}

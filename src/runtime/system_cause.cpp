// The causes of system errors in the program's French.
#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/io.hpp"

namespace rt {

std::string system_cause(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "permission refusee";
    case ENOSPC:
      return "disque plein";
    case EDQUOT:
      return "quota du disque depasse";
    case EROFS:
      return "disque en lecture seule";
    case ENOENT:
    case ENOTDIR:
      return "dossier introuvable";
    case EISDIR:
      return "c'est un dossier";
    case EEXIST:
      return "le fichier existe deja";
    case EIO:
      return "erreur d'entree/sortie";
    case ENOMEM:
      return "memoire insuffisante";
    case EMFILE:
    case ENFILE:
      return "trop de fichiers ouverts";
    case EAGAIN:
      return "limite du systeme atteinte";
    default:
      return std::strerror(err);
  }
}

}  // namespace rt

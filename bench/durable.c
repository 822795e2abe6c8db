/* The durable floor of saving a font: a program that does nothing but write
   the same 46 208 bytes as a saved 36 x 36 font of 256 codes to a new file
   beside the target, sync it, rename it over the target and sync the folder,
   as the editor's save does. Usage: durable DIR (writes DIR/big.set). */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { Bytes = 46208 };

int main(int argc, char** argv) {
  static unsigned char data[Bytes];
  char temp[4096], target[4096];
  int fd, dir;
  size_t done = 0;
  if (argc != 2) {
    fprintf(stderr, "usage: durable DIR\n");
    return 64;
  }
  for (size_t i = 0; i < Bytes; ++i) data[i] = (unsigned char)(i * 37);
  snprintf(temp, sizeof temp, "%s/.big.set.tmp", argv[1]);
  snprintf(target, sizeof target, "%s/big.set", argv[1]);
  fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return perror(temp), 1;
  while (done < Bytes) {
    ssize_t w = write(fd, data + done, Bytes - done);
    if (w <= 0) return perror(temp), 1;
    done += (size_t)w;
  }
  if (fsync(fd) != 0 || close(fd) != 0 || rename(temp, target) != 0) return perror(target), 1;
  dir = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) return perror(argv[1]), 1;
  close(dir);
  return 0;
}

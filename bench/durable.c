/* The durable floor of saving a font: a program that does nothing but write
   the bytes of a saved font (read from SOURCE, the file tegn saved) to a new
   file beside the target, sync it, rename it over the target and sync the
   folder, as the editor's save does. It is linked statically, so that its
   start costs no dynamic loading. Usage: durable DIR SOURCE (writes DIR/big.set). */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

enum { MaxBytes = 1 << 20 };

int main(int argc, char** argv) {
  static unsigned char data[MaxBytes];
  char temp[4096], target[4096];
  ssize_t size = 0;
  size_t done = 0;
  int fd, dir;
  if (argc != 3) {
    fprintf(stderr, "usage: durable DIR SOURCE\n");
    return 64;
  }
  fd = open(argv[2], O_RDONLY | O_CLOEXEC);
  if (fd < 0 || (size = read(fd, data, sizeof data)) <= 0) return perror(argv[2]), 1;
  close(fd);
  snprintf(temp, sizeof temp, "%s/.big.set.tmp", argv[1]);
  snprintf(target, sizeof target, "%s/big.set", argv[1]);
  fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return perror(temp), 1;
  while (done < (size_t)size) {
    ssize_t w = write(fd, data + done, (size_t)size - done);
    if (w <= 0) return perror(temp), 1;
    done += (size_t)w;
  }
  if (fsync(fd) != 0 || close(fd) != 0 || rename(temp, target) != 0) return perror(target), 1;
  dir = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) return perror(argv[1]), 1;
  close(dir);
  return 0;
}

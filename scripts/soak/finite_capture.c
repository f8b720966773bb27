/* A JACK client that takes the audio of every output port of one client as floats, bit for bit, and counts the
 * samples that are not finite (a 32-bit integer recording cannot tell them apart from full-scale clips).
 *
 *   finite_capture CLIENT SECONDS [RAW_FILE]
 *
 * Prints one line: frames, non-finite samples, the first one's second, the peak of the finite ones, xruns seen,
 * the longest time, in seconds, without a cycle (from the start, between cycles, to the end: a client upstream
 * that does not finish its cycles stops the capture's), then for each port the longest stretch, in seconds,
 * without a finite sample at -40 dBFS or above (the whole capture when the port never sounded): a count of no NaN
 * means nothing unless the port was heard.
 * RAW_FILE, when given, receives the interleaved floats as they came (for a look with sox).
 * Exits 1 when it cannot take every output of CLIENT. */
#include <jack/jack.h>
#include <math.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define MAX_PORTS 8

static jack_client_t* client;
static jack_port_t* ports[MAX_PORTS];
static int port_count;
static volatile uint64_t frames_seen, nonfinite, first_nonfinite = UINT64_MAX;
static volatile float peak;
static volatile int xruns;
static float const heard_level = 0.01f;           // -40 dBFS
static volatile uint64_t quiet_run[MAX_PORTS];    // frames since the port's last sample at heard_level
static volatile uint64_t longest_quiet[MAX_PORTS];
static volatile jack_time_t last_cycle, longest_gap;  // microseconds
static float* ring;
static size_t ring_frames, ring_write;
static volatile size_t ring_read_limit;

static void note_cycle(jack_time_t now) {
  if (now - last_cycle > longest_gap) longest_gap = now - last_cycle;
  last_cycle = now;
}

static int on_process(jack_nframes_t n, void* arg) {
  (void)arg;
  note_cycle(jack_get_time());
  for (int p = 0; p < port_count; ++p) {
    float const* x = jack_port_get_buffer(ports[p], n);
    for (jack_nframes_t i = 0; i < n; ++i) {
      if (!isfinite(x[i])) {
        if (first_nonfinite == UINT64_MAX) first_nonfinite = frames_seen + i;
        nonfinite = nonfinite + 1;
      } else if (fabsf(x[i]) > peak) {
        peak = fabsf(x[i]);
      }
      if (isfinite(x[i]) && fabsf(x[i]) >= heard_level) {
        if (quiet_run[p] > longest_quiet[p]) longest_quiet[p] = quiet_run[p];
        quiet_run[p] = 0;
      } else {
        ++quiet_run[p];
      }
      if (ring && ring_write + i < ring_frames) ring[(ring_write + i) * port_count + p] = x[i];
    }
  }
  if (ring) ring_write = ring_write + n < ring_frames ? ring_write + n : ring_frames;
  frames_seen = frames_seen + n;
  return 0;
}

static int on_xrun(void* arg) {
  (void)arg;
  xruns = xruns + 1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s CLIENT SECONDS [RAW_FILE]\n", argv[0]);
    return 2;
  }
  char const* source = argv[1];
  double const seconds = atof(argv[2]);
  jack_status_t status;
  client = jack_client_open("finite_capture", JackNoStartServer | JackUseExactName, &status);
  if (!client) client = jack_client_open("finite_capture", JackNoStartServer, &status);
  if (!client) {
    fprintf(stderr, "finite_capture: no JACK server\n");
    return 1;
  }
  char pattern[256];
  snprintf(pattern, sizeof pattern, "^%s:", source);
  char const** outs = jack_get_ports(client, pattern, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
  for (int i = 0; outs && outs[i] && port_count < MAX_PORTS; ++i) {
    char name[32];
    snprintf(name, sizeof name, "in_%d", port_count + 1);
    ports[port_count++] = jack_port_register(client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  }
  if (!port_count) {
    fprintf(stderr, "finite_capture: %s has no audio outputs\n", source);
    return 1;
  }
  double const rate = jack_get_sample_rate(client);
  if (argc > 3) {
    ring_frames = (size_t)(seconds * rate) + 65536;
    ring = calloc(ring_frames * port_count, sizeof(float));
  }
  jack_set_process_callback(client, on_process, NULL);
  jack_set_xrun_callback(client, on_xrun, NULL);
  last_cycle = jack_get_time();
  if (jack_activate(client)) return 1;
  // JACK refuses to connect the ports of a client that is not active yet: such a capture would hear nothing.
  for (int i = 0; i < port_count; ++i) {
    int const failed = jack_connect(client, outs[i], jack_port_name(ports[i]));
    if (failed) {
      fprintf(stderr, "finite_capture: %s could not be connected (error %d)\n", outs[i], failed);
      jack_free(outs);
      jack_client_close(client);
      return 1;
    }
  }
  usleep((useconds_t)(seconds * 1e6));
  jack_deactivate(client);
  note_cycle(jack_get_time());
  double const first = first_nonfinite == UINT64_MAX ? -1.0 : (double)first_nonfinite / rate;
  printf("frames %llu nonfinite %llu first_s %.3f peak %.6f xruns %d no_cycle_s %.3f quiet_s",
         (unsigned long long)frames_seen, (unsigned long long)nonfinite, first, (double)peak, xruns,
         (double)longest_gap * 1e-6);
  for (int p = 0; p < port_count; ++p) {
    uint64_t const longest = quiet_run[p] > longest_quiet[p] ? quiet_run[p] : longest_quiet[p];
    char const* name = strchr(outs[p], ':');
    printf(" %s=%.3f", name ? name + 1 : outs[p], (double)longest / rate);
  }
  printf("\n");
  jack_free(outs);
  if (ring) {
    FILE* f = fopen(argv[3], "wb");
    if (f) {
      fwrite(ring, sizeof(float) * port_count, ring_write, f);
      fclose(f);
    }
  }
  jack_client_close(client);
  return 0;
}

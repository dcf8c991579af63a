document.getElementById('cancelled').addEventListener('click', (e) => e.preventDefault());
